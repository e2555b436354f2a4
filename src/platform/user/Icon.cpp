// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/user/Icon.h"

// The handle is the resource id itself; a name pointer or a null instance gives null.
HICON LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName) {
    const auto id = reinterpret_cast<ULONG_PTR>(lpIconName);
    if (hInstance == nullptr || id == 0 || id > 0xFFFF)
        return nullptr;
    return reinterpret_cast<HICON>(id);
}
