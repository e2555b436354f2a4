// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/user/Icon.h"

namespace {
// Resource icons are shared and live as long as the program: the handle carries the resource id.
struct ResourceModule {};
ResourceModule g_programResources;
} // namespace

HINSTANCE AfxGetResourceHandle() {
    return reinterpret_cast<HINSTANCE>(&g_programResources);
}

HICON LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName) {
    const auto id = reinterpret_cast<ULONG_PTR>(lpIconName);
    if (hInstance == nullptr || id == 0 || id > 0xFFFF)
        return nullptr;
    return reinterpret_cast<HICON>(id);
}
