// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/com/ComObjects.h"

#include "platform/com/Com.h"
#include "platform/com/OfficeModuleEntries.h"
#include "platform/com/OfficeProgIds.h"
#include "platform/kernel/ModuleLoader.h"
#include "platform/kernel/Termination.h"

#include <list>
#include <mutex>
#include <string>

namespace {

struct Registration {
    DWORD cookie;
    std::wstring progId;
    platform::AutomationServerFactory factory; // empty for a class served by the office module
};

// Guards the list and the cookie counter. It is not recursive, so no code that may come back into
// this registry can run while it is held.
std::mutex g_mutex;
std::list<Registration> g_registrations; // most recent first
DWORD g_nextCookie = 1;

// Call with g_mutex held. Every path that reads or extends the list calls this first, so the
// office classes get cookies 1, 2 and 3, and the first server registered by hand gets 4.
void RegisterInstalledServers() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (const wchar_t* progId : platform::kOfficeProgIds)
            g_registrations.push_back({g_nextCookie++, progId, {}});
    });
}

// A class id carries the registration's cookie; the rest marks it as one of this registry's.
CLSID ClassIdFor(DWORD cookie) {
    return CLSID{cookie, 0x5047, 0x4341, {0x50, 0x41, 0x47, 0x45, 0x43, 0x41, 0x53, 0x54}};
}

// The termination entry is handed the program's registry before the creation entry is looked up,
// so the module's cleanups can join before it creates anything. The outcome is kept for the
// process: after a failed load, later calls get the same null without another attempt.
OfficeModuleEntry LoadOfficeModule() {
    static const OfficeModuleEntry entry = [] {
        if (auto use = reinterpret_cast<OfficeModuleTermination>(
                platform::LoadModuleEntry(kOfficeModule, kOfficeModuleTermination)))
            use(platform::ProcessTerminationRegistry());
        return reinterpret_cast<OfficeModuleEntry>(
            platform::LoadModuleEntry(kOfficeModule, kOfficeModuleEntry));
    }();
    return entry;
}

} // namespace

HRESULT CLSIDFromProgID(LPCWSTR lpszProgID, CLSID* pclsid) {
    if (lpszProgID == nullptr || pclsid == nullptr)
        return E_INVALIDARG;
    std::lock_guard lock(g_mutex);
    RegisterInstalledServers();
    // The first match wins, so with two servers under one ProgID the most recently registered one
    // supplies the class id.
    for (const auto& registration : g_registrations) {
        if (platform::SameProgId(registration.progId, lpszProgID)) {
            *pclsid = ClassIdFor(registration.cookie);
            return S_OK;
        }
    }
    return CO_E_CLASSSTRING;
}

HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD, REFIID riid, LPVOID* ppv) {
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = nullptr;
    if (pUnkOuter != nullptr)
        return E_NOINTERFACE; // aggregation is not offered
    // One pointer serves both interfaces, because IDispatch derives singly from IUnknown.
    if (!(riid == IID_IDispatch) && !(riid == IID_IUnknown))
        return E_NOINTERFACE;
    // As COM: a thread that has not entered an apartment creates nothing.
    if (platform::ComApartmentDepth() == 0)
        return CO_E_NOTINITIALIZED;

    // The factory and ProgID are copied out under the lock and used after it is released. A
    // factory that itself registers a server or looks up a ProgID would otherwise deadlock.
    platform::AutomationServerFactory factory;
    std::wstring progId;
    {
        std::lock_guard lock(g_mutex);
        RegisterInstalledServers();
        for (const auto& registration : g_registrations) {
            if (ClassIdFor(registration.cookie) == rclsid) {
                factory = registration.factory;
                progId = registration.progId;
                break;
            }
        }
    }
    // No cookie matched, for example because the registration ended after its class id was handed
    // out.
    if (progId.empty())
        return REGDB_E_CLASSNOTREG;

    IDispatch* created = nullptr;
    HRESULT hr;
    try {
        if (factory) {
            hr = factory(&created);
        } else {
            OfficeModuleEntry entry = LoadOfficeModule();
            hr = entry != nullptr ? entry(progId.c_str(), &created) : CO_E_SERVER_EXEC_FAILURE;
        }
    } catch (...) {
        // Exceptions from a server become an error code, as COM callers expect an HRESULT.
        hr = CO_E_SERVER_EXEC_FAILURE;
    }
    // A server that reports success but delivers no object counts as a failure, so S_OK always
    // comes with a non-null pointer.
    if (FAILED(hr) || created == nullptr)
        return FAILED(hr) ? hr : CO_E_SERVER_EXEC_FAILURE;
    *ppv = created;
    return S_OK;
}

namespace platform {

AutomationServerRegistration::AutomationServerRegistration(LPCWSTR progId,
                                                           AutomationServerFactory factory) {
    std::lock_guard lock(g_mutex);
    // The installed classes must be in the list before push_front puts this server ahead of them.
    RegisterInstalledServers();
    m_cookie = g_nextCookie++;
    g_registrations.push_front({m_cookie, progId, std::move(factory)});
}

AutomationServerRegistration::~AutomationServerRegistration() {
    std::lock_guard lock(g_mutex);
    // Removal goes by cookie, not by ProgID, so an earlier server under the same name becomes
    // visible again.
    g_registrations.remove_if([this](const Registration& r) { return r.cookie == m_cookie; });
}

} // namespace platform
