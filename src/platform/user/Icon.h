// SPDX-License-Identifier: AGPL-3.0-or-later
// Icons from the program's own resources.
#pragma once

#include "platform/kernel/WinTypes.h"

inline LPCWSTR MAKEINTRESOURCEW(UINT id) {
    return reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(id)));
}

// A shared icon handle for the resource, at the system's large icon size; never destroyed.
HICON LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName);
