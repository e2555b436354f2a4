// SPDX-License-Identifier: AGPL-3.0-or-later
// Ending the process.
#pragma once

#include "platform/kernel/WinTypes.h"

// Ends the process with the exit code; the operating system keeps its low 8 bits.
[[noreturn]] void ExitProcess(UINT exitCode);
