// SPDX-License-Identifier: AGPL-3.0-or-later
// The base of the office servers' automation objects: reference counting, argument checks, and
// failures turned into what an automation client expects.
#pragma once

#include "platform/com/OleAuto.h"

#include <atomic>
#include <string>
#include <vector>

namespace platform::office {

// A failure to report to the caller as an HRESULT; DISP_E_EXCEPTION carries a description.
struct DispatchError {
    HRESULT hr;
    std::wstring description;
};

// The arguments of one call in their written order, by-reference variants read through.
class DispatchArguments {
public:
    explicit DispatchArguments(const DISPPARAMS& params);

    std::size_t Count() const { return m_values.size(); }
    // The count must lie between the bounds: DISP_E_BADPARAMCOUNT otherwise.
    void RequireCount(std::size_t minimum, std::size_t maximum) const;
    // An optional argument left out: absent, or the error DISP_E_PARAMNOTFOUND.
    bool Omitted(std::size_t index) const;
    // Reading a value of another type gives DISP_E_TYPEMISMATCH.
    std::wstring Text(std::size_t index) const;
    LONG Integer(std::size_t index) const;

private:
    const VARIANT& At(std::size_t index) const;
    std::vector<const VARIANT*> m_values;
};

class DispatchObject : public IDispatch {
public:
    HRESULT QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                   DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                   UINT* puArgErr) final;

protected:
    DispatchObject() = default;
    virtual ~DispatchObject() = default;

    // One member call; throws DispatchError, or a UNO exception that becomes DISP_E_EXCEPTION.
    // The put value of DISPATCH_PROPERTYPUT is the one argument.
    virtual void Call(DISPID member, WORD flags, const DispatchArguments& arguments,
                      VARIANT* result) = 0;

    // Told of every call that fails, before the caller is.
    virtual void CallFailed() {}

    // Hands a new object to the caller as the call's result.
    static void ReturnObject(VARIANT* result, IDispatch* object);
    [[noreturn]] static void NoSuchMember();

private:
    std::atomic<ULONG> m_references{1};
};

} // namespace platform::office
