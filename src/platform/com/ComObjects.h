// SPDX-License-Identifier: AGPL-3.0-or-later
// Creating automation objects by ProgID, from the servers that the machine has registered.
#pragma once

#include "platform/com/OleAuto.h"

#include <algorithm>
#include <cwctype>
#include <functional>
#include <string_view>

inline constexpr DWORD CLSCTX_ALL = 0x17;

// The class registered under a ProgID, matched without regard to case; REGDB_E_CLASSNOTREG or
// CO_E_CLASSSTRING when there is none.
HRESULT CLSIDFromProgID(LPCWSTR lpszProgID, CLSID* pclsid);
// Creates a new object of the class. A server that lives in a module is loaded on first use; a
// module that cannot be loaded gives CO_E_SERVER_EXEC_FAILURE. A thread that has not called
// CoInitialize gets CO_E_NOTINITIALIZED.
HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid,
                         LPVOID* ppv);

namespace platform {

// ProgIDs are matched as COM matches them, without regard to case.
inline bool SameProgId(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
               return std::towlower(static_cast<wint_t>(x)) ==
                      std::towlower(static_cast<wint_t>(y));
           });
}

using AutomationServerFactory = std::function<HRESULT(IDispatch** created)>;

// Registers a server under a ProgID for as long as the registration lives, ahead of anything
// registered earlier under the same ProgID. Tests put their own servers in place this way.
class AutomationServerRegistration {
public:
    AutomationServerRegistration(LPCWSTR progId, AutomationServerFactory factory);
    ~AutomationServerRegistration();
    AutomationServerRegistration(const AutomationServerRegistration&) = delete;
    AutomationServerRegistration& operator=(const AutomationServerRegistration&) = delete;

private:
    DWORD m_cookie;
};

} // namespace platform
