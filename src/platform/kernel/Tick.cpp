// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/kernel/Tick.h"

#include <time.h>

// Reads CLOCK_BOOTTIME, which goes on counting while the system is suspended, and reduces it to
// whole milliseconds.
DWORD GetTickCount() {
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    const auto milliseconds = static_cast<std::uint64_t>(now.tv_sec) * 1000U +
                              static_cast<std::uint64_t>(now.tv_nsec) / 1000000U;
    // Keeps the low 32 bits: 4294967296 ms becomes 0.
    return static_cast<DWORD>(milliseconds);
}
