// SPDX-License-Identifier: AGPL-3.0-or-later
// The framework's automation client: one driver per automation object, calls by DISPID.
#pragma once

#include "platform/com/OleAuto.h"

#include <array>
#include <cstddef>
#include <string>
#include <type_traits>

// Argument type bytes, concatenated into the zero-terminated type string of a call.
#define VTS_I4 "\x03"
#define VTS_BSTR "\x08"
#define VTS_BOOL "\x0B"
#define VTS_VARIANT "\x0C"
#define VTS_PVARIANT "\x4C"

class CException {
public:
    virtual ~CException() = default;
};

// A failed call reported by a status code.
class COleException : public CException {
public:
    explicit COleException(SCODE sc) : m_sc(sc) {}
    SCODE m_sc;
};

// A failed call reported by the application with its own error.
class COleDispatchException : public CException {
public:
    COleDispatchException(SCODE sc, std::wstring description, std::wstring source)
        : m_scError(sc), m_strDescription(std::move(description)), m_strSource(std::move(source)) {}
    SCODE m_scError;
    std::wstring m_strDescription;
    std::wstring m_strSource;
};

namespace platform {

inline constexpr BYTE kByRefFlag = 0x40;

// Which C++ arguments a type byte takes: 0x03 and 0x0B an integer, 0x08 a wide string, 0x0C a
// variant by pointer (sent as a copy), 0x4C a variant by pointer (sent by reference).
template <class T> consteval bool ArgumentFitsTypeByte(BYTE type) {
    using U = std::remove_cvref_t<T>;
    switch (type) {
    case VT_I4:
    case VT_BOOL:
        return std::is_integral_v<U>;
    case VT_BSTR:
        return std::is_convertible_v<T, const wchar_t*> && !std::is_null_pointer_v<U>;
    case VT_VARIANT:
        return std::is_convertible_v<T, const VARIANT*> && !std::is_null_pointer_v<U>;
    case VT_VARIANT | kByRefFlag:
        return std::is_convertible_v<T, VARIANT*> && !std::is_null_pointer_v<U>;
    default:
        return false;
    }
}

// The type string of a call, checked against the C++ arguments when the program is compiled.
template <class... Args> struct ParamInfo {
    std::array<BYTE, sizeof...(Args)> types{};

    template <class Char, std::size_t N> consteval ParamInfo(const Char (&info)[N]) {
        static_assert(sizeof(Char) == 1, "argument types are a byte string");
        static_assert(N == sizeof...(Args) + 1,
                      "the number of argument type bytes differs from the number of arguments");
        if (info[N - 1] != 0)
            throw "the argument types are not one string";
        for (std::size_t i = 0; i < sizeof...(Args); ++i)
            types[i] = static_cast<BYTE>(info[i]);
        std::size_t i = 0;
        const bool fit = (ArgumentFitsTypeByte<Args>(types[i++]) && ...);
        if (!fit)
            throw "an argument does not fit its type byte";
    }
    // A call without arguments may pass a null type string.
    consteval ParamInfo(std::nullptr_t) requires(sizeof...(Args) == 0) {}
};

// One argument, after the type check: the member that its type byte reads.
struct InvokeArgument {
    long integer = 0;
    const wchar_t* text = nullptr;
    VARIANT* variant = nullptr;
};

template <class T> InvokeArgument ToInvokeArgument(T&& value) {
    using U = std::remove_cvref_t<T>;
    InvokeArgument argument;
    if constexpr (std::is_integral_v<U>)
        argument.integer = static_cast<long>(value);
    else if constexpr (std::is_convertible_v<T, const wchar_t*>)
        argument.text = value;
    else
        argument.variant = const_cast<VARIANT*>(static_cast<const VARIANT*>(value));
    return argument;
}

} // namespace platform

class COleDispatchDriver {
public:
    COleDispatchDriver() = default;
    ~COleDispatchDriver() { ReleaseDispatch(); }
    COleDispatchDriver(const COleDispatchDriver&) = delete;
    COleDispatchDriver& operator=(const COleDispatchDriver&) = delete;

    // Creates the object registered under the ProgID into this driver. False on failure, with the
    // status in pError when one is given; never throws.
    BOOL CreateDispatch(LPCWSTR lpszProgID, COleException* pError = nullptr);
    void AttachDispatch(LPDISPATCH lpDispatch, BOOL bAutoRelease = TRUE);
    // Releases the object and empties the driver; nothing happens on an empty driver.
    void ReleaseDispatch();

    // Calls a member. wFlags: DISPATCH_METHOD, DISPATCH_PROPERTYGET or DISPATCH_PROPERTYPUT (the
    // one argument then goes as the named argument DISPID_PROPERTYPUT). vtRet: VT_EMPTY, or
    // VT_DISPATCH with pvRet an LPDISPATCH* that receives a reference the caller owns. On an empty
    // driver nothing happens. A failure throws COleDispatchException or COleException.
    template <class... Args>
    void InvokeHelper(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet,
                      std::type_identity_t<platform::ParamInfo<Args...>> pbParamInfo,
                      Args&&... args) {
        const platform::InvokeArgument arguments[sizeof...(Args) + 1] = {
            platform::ToInvokeArgument(std::forward<Args>(args))...};
        InvokeHelperV(dwDispID, wFlags, vtRet, pvRet, pbParamInfo.types.data(), sizeof...(Args),
                      arguments);
    }

    LPDISPATCH m_lpDispatch = nullptr;
    BOOL m_bAutoRelease = TRUE;

private:
    void InvokeHelperV(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet, const BYTE* types,
                       std::size_t count, const platform::InvokeArgument* arguments);
};
