// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/com/Com.h"

namespace {
thread_local int t_apartmentDepth = 0;
}

HRESULT CoInitialize(LPVOID) {
    return t_apartmentDepth++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
    // An unmatched call leaves the depth at 0, so the next CoInitialize still answers S_OK.
    if (t_apartmentDepth > 0)
        --t_apartmentDepth;
}

namespace platform {
int ComApartmentDepth() {
    return t_apartmentDepth;
}
} // namespace platform
