// SPDX-License-Identifier: AGPL-3.0-or-later
// What the office exporters share: the true, false and omitted arguments, and guarded cleanup.
#pragma once

#include "platform/com/OleVariant.h"

// True and false as the 16-bit integers 1 and 0; an omitted optional argument as the error
// DISP_E_PARAMNOTFOUND.
struct SharedAutomationValues {
    COleVariant vTrue{SHORT{1}};
    COleVariant vFalse{SHORT{0}};
    COleVariant vOpt{LONG{DISP_E_PARAMNOTFOUND}, VT_ERROR};
};

// Runs one cleanup step; whatever it throws is ignored so that the next step runs too.
template <class Step> void RunCleanupStep(Step&& step) noexcept {
    try {
        step();
    } catch (...) {
    }
}
