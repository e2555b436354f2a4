// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/com/OleAuto.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

// A string is preceded by its length in bytes, as OLE Automation lays it out.
BSTR SysAllocStringLen(const wchar_t* text, UINT length) {
    // The length excludes the terminator. With a four-byte wchar_t, "ab" takes 4 + 3 * 4 = 16
    // bytes and its prefix holds 8. The caller gets a pointer just past the prefix.
    auto* block = static_cast<char*>(std::malloc(sizeof(UINT) + (length + 1) * sizeof(wchar_t)));
    if (block == nullptr)
        return nullptr;
    const UINT bytes = length * static_cast<UINT>(sizeof(wchar_t));
    std::memcpy(block, &bytes, sizeof(bytes));
    auto* string = reinterpret_cast<BSTR>(block + sizeof(UINT));
    // Without a text the string is zero-filled, ready for the caller to write into.
    if (text != nullptr)
        std::wmemcpy(string, text, length);
    else
        std::wmemset(string, L'\0', length);
    string[length] = L'\0';
    return string;
}

BSTR SysAllocString(const wchar_t* text) {
    if (text == nullptr)
        return nullptr;
    return SysAllocStringLen(text, static_cast<UINT>(std::wcslen(text)));
}

void SysFreeString(BSTR text) {
    // The allocation starts at the length prefix, so passing the BSTR itself to free would be
    // wrong.
    if (text != nullptr)
        std::free(reinterpret_cast<char*>(text) - sizeof(UINT));
}

// Reads the prefix instead of searching for a terminator, so embedded nulls are counted.
UINT SysStringLen(BSTR text) {
    if (text == nullptr)
        return 0;
    UINT bytes = 0;
    std::memcpy(&bytes, reinterpret_cast<char*>(text) - sizeof(UINT), sizeof(bytes));
    return bytes / static_cast<UINT>(sizeof(wchar_t));
}

void VariantInit(VARIANTARG* variant) {
    std::memset(variant, 0, sizeof(*variant));
    variant->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANTARG* variant) {
    if (variant == nullptr)
        return E_INVALIDARG;
    if (variant->vt == VT_BSTR)
        SysFreeString(variant->bstrVal);
    else if (variant->vt == VT_DISPATCH && variant->pdispVal != nullptr)
        variant->pdispVal->Release();
    // Resetting the type drops the stale pointer, so a second clear releases nothing twice.
    VariantInit(variant);
    return S_OK;
}
