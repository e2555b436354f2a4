// SPDX-License-Identifier: AGPL-3.0-or-later
// The framework's variant: a VARIANT that clears itself.
#pragma once

#include "platform/com/OleAuto.h"

class COleVariant : public VARIANT {
public:
    COleVariant() { VariantInit(this); }
    // A BSTR copy of the text.
    explicit COleVariant(LPCWSTR text) {
        VariantInit(this);
        vt = VT_BSTR;
        bstrVal = SysAllocString(text);
    }
    // VT_I2, or VT_BOOL (-1 for any non-zero value).
    explicit COleVariant(SHORT value, VARTYPE type = VT_I2) {
        VariantInit(this);
        vt = type == VT_BOOL ? VARTYPE{VT_BOOL} : VARTYPE{VT_I2};
        if (vt == VT_BOOL)
            boolVal = value != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        else
            iVal = value;
    }
    // VT_I4, VT_ERROR or VT_BOOL.
    explicit COleVariant(LONG value, VARTYPE type = VT_I4) {
        VariantInit(this);
        vt = type == VT_ERROR || type == VT_BOOL ? type : VARTYPE{VT_I4};
        if (vt == VT_BOOL)
            boolVal = value != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        else if (vt == VT_ERROR)
            scode = value;
        else
            lVal = value;
    }
    ~COleVariant() { VariantClear(this); }
    COleVariant(const COleVariant&) = delete;
    COleVariant& operator=(const COleVariant&) = delete;
};
