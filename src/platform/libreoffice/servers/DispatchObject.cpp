// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/servers/DispatchObject.h"

#include <com/sun/star/uno/Exception.hpp>

namespace platform::office {

// Turns an automation client's raw Invoke into one checked call on a derived object, and whatever
// that call throws into an HRESULT. Invoke settles the form of the call first, then wraps its
// parameters in DispatchArguments for the derived Call. Those arguments point into the caller's
// DISPPARAMS, so they hold good only while the call runs. An object starts with one reference,
// which belongs to whoever made it.
DispatchArguments::DispatchArguments(const DISPPARAMS& params) {
    // Automation passes arguments last first: for f(a, b) rgvarg holds b, a, so it is walked from
    // its end. Stopping at i > 0 keeps the unsigned index from wrapping, also for no arguments.
    for (UINT i = params.cArgs; i > 0; --i) {
        const VARIANT* value = &params.rgvarg[i - 1];
        if (value->vt == (VT_VARIANT | VT_BYREF))
            value = value->pvarVal;
        m_values.push_back(value);
    }
}

void DispatchArguments::RequireCount(std::size_t minimum, std::size_t maximum) const {
    if (m_values.size() < minimum || m_values.size() > maximum)
        throw DispatchError{DISP_E_BADPARAMCOUNT, {}};
}

const VARIANT& DispatchArguments::At(std::size_t index) const {
    if (index >= m_values.size() || m_values[index] == nullptr)
        throw DispatchError{DISP_E_PARAMNOTFOUND, {}};
    return *m_values[index];
}

bool DispatchArguments::Omitted(std::size_t index) const {
    return index >= m_values.size() ||
           (m_values[index]->vt == VT_ERROR && m_values[index]->scode == DISP_E_PARAMNOTFOUND);
}

std::wstring DispatchArguments::Text(std::size_t index) const {
    const VARIANT& v = At(index);
    if (v.vt != VT_BSTR)
        throw DispatchError{DISP_E_TYPEMISMATCH, {}};
    // A null BSTR stands for the empty string; the length comes from the BSTR itself, so text with
    // embedded nulls is kept whole.
    return v.bstrVal != nullptr ? std::wstring(v.bstrVal, SysStringLen(v.bstrVal)) : L"";
}

LONG DispatchArguments::Integer(std::size_t index) const {
    const VARIANT& v = At(index);
    switch (v.vt) {
    case VT_I2:
        return v.iVal;
    case VT_I4:
        return v.lVal;
    case VT_BOOL:
        // VARIANT_TRUE is -1, so true reads as -1, not 1.
        return v.boolVal;
    default:
        throw DispatchError{DISP_E_TYPEMISMATCH, {}};
    }
}

HRESULT DispatchObject::QueryInterface(REFIID riid, void** ppvObject) {
    if (ppvObject == nullptr)
        return E_POINTER;
    if (!(riid == IID_IDispatch) && !(riid == IID_IUnknown)) {
        *ppvObject = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    *ppvObject = static_cast<IDispatch*>(this);
    return S_OK;
}

ULONG DispatchObject::AddRef() {
    return ++m_references;
}

ULONG DispatchObject::Release() {
    // The decrement's own result is kept, because m_references must not be read once the object is
    // deleted.
    const ULONG left = --m_references;
    if (left == 0)
        delete this;
    return left;
}

HRESULT DispatchObject::Invoke(DISPID dispIdMember, REFIID, LCID, WORD wFlags,
                               DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                               UINT*) {
    if (pDispParams == nullptr)
        return E_INVALIDARG;
    const bool namedPut = pDispParams->cNamedArgs == 1 &&
                          pDispParams->rgdispidNamedArgs != nullptr &&
                          pDispParams->rgdispidNamedArgs[0] == DISPID_PROPERTYPUT;
    if (pDispParams->cNamedArgs > (namedPut ? 1U : 0U))
        return DISP_E_NONAMEDARGS;
    // A put must carry its value under the name DISPID_PROPERTYPUT, and no other kind of call may.
    if ((wFlags == DISPATCH_PROPERTYPUT) != namedPut)
        return DISP_E_PARAMNOTFOUND;
    auto fail = [this, pExcepInfo](HRESULT hr, const std::wstring& description) {
        CallFailed();
        if (hr == DISP_E_EXCEPTION && pExcepInfo != nullptr) {
            *pExcepInfo = EXCEPINFO{};
            pExcepInfo->bstrSource = SysAllocString(L"LibreOffice");
            pExcepInfo->bstrDescription = SysAllocString(description.c_str());
            pExcepInfo->scode = E_FAIL;
        }
        return hr;
    };
    try {
        Call(dispIdMember, wFlags, DispatchArguments(*pDispParams), pVarResult);
        return S_OK;
    } catch (const DispatchError& error) {
        return fail(error.hr, error.description);
    } catch (const css::uno::Exception& error) {
        const rtl::OUString& message = error.Message;
        return fail(DISP_E_EXCEPTION,
                    std::wstring(message.getStr(), message.getStr() + message.getLength()));
    } catch (...) {
        return fail(DISP_E_EXCEPTION, L"the office application failed");
    }
}

void DispatchObject::ReturnObject(VARIANT* result, IDispatch* object) {
    if (result == nullptr) {
        // With no result to fill, nobody would hold the object's first reference, so it is given
        // up here.
        object->Release();
        return;
    }
    VariantInit(result);
    result->vt = VT_DISPATCH;
    result->pdispVal = object;
}

void DispatchObject::NoSuchMember() {
    throw DispatchError{DISP_E_MEMBERNOTFOUND, {}};
}

} // namespace platform::office
