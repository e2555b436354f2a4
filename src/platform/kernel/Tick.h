// SPDX-License-Identifier: AGPL-3.0-or-later
// The system's millisecond tick count.
#pragma once

#include "platform/kernel/WinTypes.h"

// Milliseconds since the system started, wrapping around after about 49.7 days.
DWORD GetTickCount();
