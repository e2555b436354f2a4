// SPDX-License-Identifier: AGPL-3.0-or-later
// Entering and leaving a COM apartment on the calling thread.
#pragma once

#include "platform/kernel/WinTypes.h"

// The first call on a thread answers S_OK, each further one S_FALSE; each needs its
// CoUninitialize.
HRESULT CoInitialize(LPVOID reserved);
void CoUninitialize();

namespace platform {

// How many CoInitialize calls of this thread are not yet balanced by CoUninitialize.
int ComApartmentDepth();

} // namespace platform
