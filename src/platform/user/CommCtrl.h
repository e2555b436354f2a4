// SPDX-License-Identifier: AGPL-3.0-or-later
// The common controls. Nothing needs registering here: the toolkit has its controls built in.
#pragma once

#include "platform/kernel/WinTypes.h"

inline constexpr DWORD ICC_WIN95_CLASSES = 0xFF;

struct INITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
};

inline BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX*) {
    return TRUE;
}
