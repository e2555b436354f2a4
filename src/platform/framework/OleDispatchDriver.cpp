// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/framework/OleDispatchDriver.h"

#include "platform/com/ComObjects.h"
#include "platform/kernel/Trace.h"
#include "platform/kernel/Utf8.h"

#include <vector>

namespace {

// The variants of one call, last argument first as automation lays them out; cleared on every
// path out of the call.
class CallArguments {
public:
    CallArguments(const BYTE* types, std::size_t count, const platform::InvokeArgument* arguments)
        : m_variants(count), m_owned(count, false) {
        for (std::size_t i = 0; i < count; ++i) {
            // Filled from the back: with three arguments, arguments[0] goes to slot 2 and
            // arguments[2] to slot 0.
            VARIANT& v = m_variants[count - 1 - i];
            VariantInit(&v);
            Fill(v, types[i], arguments[i]);
            m_owned[count - 1 - i] = types[i] == VT_BSTR;
        }
    }
    // Only the strings that this call made are freed: a variant sent by value stays the caller's.
    ~CallArguments() {
        for (std::size_t i = 0; i < m_variants.size(); ++i) {
            if (m_owned[i])
                VariantClear(&m_variants[i]);
        }
    }
    // A copy would hold the same string pointers and free them a second time.
    CallArguments(const CallArguments&) = delete;
    CallArguments& operator=(const CallArguments&) = delete;

    // With no arguments the pointer is null, to match a count of zero.
    VARIANT* data() { return m_variants.empty() ? nullptr : m_variants.data(); }
    UINT size() const { return static_cast<UINT>(m_variants.size()); }

private:
    static void Fill(VARIANT& v, BYTE type, const platform::InvokeArgument& argument) {
        switch (type) {
        case VT_I4:
            v.vt = VT_I4;
            v.lVal = static_cast<LONG>(argument.integer);
            break;
        case VT_BOOL:
            v.vt = VT_BOOL;
            // VARIANT_TRUE is -1, not 1, so every nonzero integer is turned into it rather than
            // copied.
            v.boolVal = argument.integer != 0 ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        case VT_BSTR:
            v.vt = VT_BSTR;
            v.bstrVal = SysAllocString(argument.text);
            if (v.bstrVal == nullptr)
                throw COleException(E_OUTOFMEMORY);
            break;
        case VT_VARIANT:
            // By value: the caller's variant is sent as it is and stays the caller's to clear.
            v = *argument.variant;
            break;
        default: // by reference
            // Any type code not listed above comes here. The callee gets the address of the
            // caller's variant and may write to it, so that variant must outlive the call.
            v.vt = VT_VARIANT | VT_BYREF;
            v.pvarVal = argument.variant;
            break;
        }
    }

    std::vector<VARIANT> m_variants;
    std::vector<bool> m_owned;
};

const char* KindOfCall(WORD flags) {
    // The flags are bits and may be combined, so the order matters: a get that is also marked as a
    // method is reported as a property get.
    if ((flags & DISPATCH_PROPERTYPUT) != 0)
        return "property put";
    if ((flags & DISPATCH_PROPERTYGET) != 0)
        return "property get";
    return "method";
}

// Every failed call passes here, so that a trace names the member and the application's reason.
[[noreturn]] void ThrowFor(DISPID member, WORD flags, HRESULT hr, EXCEPINFO& info) {
    // The exception details are filled in only for this result; for other failures the HRESULT is
    // all there is.
    if (hr == DISP_E_EXCEPTION) {
        // A server may put off filling in the details until asked, so this has to run before any
        // field is read.
        if (info.pfnDeferredFillIn != nullptr)
            info.pfnDeferredFillIn(&info);
        // The texts are copied before their BSTRs are freed, since the receiver of the structure
        // owns them. Freeing a null one does nothing.
        std::wstring description = info.bstrDescription != nullptr ? info.bstrDescription : L"";
        std::wstring source = info.bstrSource != nullptr ? info.bstrSource : L"";
        SysFreeString(info.bstrDescription);
        SysFreeString(info.bstrSource);
        SysFreeString(info.bstrHelpFile);
        platform::Trace("automation call failed: member %ld (%s), HRESULT 0x%08X, %s says: %s "
                        "(0x%08X)",
                        static_cast<long>(member), KindOfCall(flags), static_cast<unsigned>(hr),
                        source.empty() ? "the application" : platform::ToUtf8(source).c_str(),
                        platform::ToUtf8(description).c_str(), static_cast<unsigned>(info.scode));
        // A server may leave scode at 0 and report its error in wCode instead; the exception then
        // carries DISP_E_EXCEPTION, so that its code is never a success.
        throw COleDispatchException(info.scode != 0 ? info.scode : hr, std::move(description),
                                    std::move(source));
    }
    platform::Trace("automation call failed: member %ld (%s), HRESULT 0x%08X",
                    static_cast<long>(member), KindOfCall(flags), static_cast<unsigned>(hr));
    throw COleException(hr);
}

} // namespace

BOOL COleDispatchDriver::CreateDispatch(LPCWSTR lpszProgID, COleException* pError) {
    // The old object goes first, so a failed creation leaves the driver empty and not attached to
    // its former object.
    ReleaseDispatch();
    CLSID clsid{};
    HRESULT hr = CLSIDFromProgID(lpszProgID, &clsid);
    LPVOID created = nullptr;
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, &created);
    if (FAILED(hr)) {
        platform::Trace("automation object %s cannot be created: HRESULT 0x%08X",
                        platform::ToUtf8(lpszProgID != nullptr ? lpszProgID : L"").c_str(),
                        static_cast<unsigned>(hr));
        if (pError != nullptr)
            pError->m_sc = hr;
        return FALSE;
    }
    // The reference that CoCreateInstance returned passes to the driver, which TRUE makes release
    // it later.
    AttachDispatch(static_cast<LPDISPATCH>(created), TRUE);
    return TRUE;
}

void COleDispatchDriver::AttachDispatch(LPDISPATCH lpDispatch, BOOL bAutoRelease) {
    ReleaseDispatch();
    // No reference is added: with bAutoRelease the driver takes over the caller's, and without it
    // the caller keeps its own and must hold it while the driver is in use.
    m_lpDispatch = lpDispatch;
    m_bAutoRelease = bAutoRelease;
}

void COleDispatchDriver::ReleaseDispatch() {
    if (m_lpDispatch == nullptr)
        return;
    LPDISPATCH released = m_lpDispatch;
    // Cleared before the release, so that a call that comes back to this driver meanwhile finds it
    // empty and cannot release the object twice.
    m_lpDispatch = nullptr;
    if (m_bAutoRelease)
        released->Release();
}

void COleDispatchDriver::InvokeHelperV(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet,
                                       const BYTE* types, std::size_t count,
                                       const platform::InvokeArgument* arguments) {
    if (m_lpDispatch == nullptr)
        return;
    CallArguments variants(types, count, arguments);
    DISPID namedPut = DISPID_PROPERTYPUT;
    DISPPARAMS params{variants.data(), nullptr, variants.size(), 0};
    // Automation wants the new value of a property named DISPID_PROPERTYPUT. Named arguments come
    // first in the array, and thanks to the reversed order slot 0 holds the caller's last
    // argument: for (index, value) that is the value.
    if ((wFlags & DISPATCH_PROPERTYPUT) != 0) {
        params.rgdispidNamedArgs = &namedPut;
        params.cNamedArgs = 1;
    }

    VARIANT result;
    VariantInit(&result);
    EXCEPINFO info{};
    UINT argumentError = 0;
    // A null result pointer tells the server that no return value is wanted.
    const HRESULT hr =
        m_lpDispatch->Invoke(dwDispID, IID_NULL, LOCALE_USER_DEFAULT, wFlags, &params,
                             vtRet == VT_EMPTY ? nullptr : &result, &info, &argumentError);
    if (FAILED(hr)) {
        // Cleared by hand because ThrowFor() does not return; the arguments are freed by their
        // destructor as the exception unwinds.
        VariantClear(&result);
        ThrowFor(dwDispID, wFlags, hr, info);
    }
    if (vtRet == VT_DISPATCH) {
        if (result.vt == VT_DISPATCH) {
            *static_cast<LPDISPATCH*>(pvRet) = result.pdispVal; // the caller owns the reference
            return;
        }
        // An empty or null result means "no object" and gives a null pointer; anything else, such
        // as a number or a string, is a type mismatch.
        const bool nothing = result.vt == VT_EMPTY || result.vt == VT_NULL;
        VariantClear(&result);
        if (!nothing) {
            // Stays empty, as ThrowFor() reads the details only for DISP_E_EXCEPTION.
            EXCEPINFO none{};
            ThrowFor(dwDispID, wFlags, DISP_E_TYPEMISMATCH, none);
        }
        *static_cast<LPDISPATCH*>(pvRet) = nullptr;
        return;
    }
    VariantClear(&result);
}
