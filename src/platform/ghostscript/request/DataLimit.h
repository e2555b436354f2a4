// SPDX-License-Identifier: AGPL-3.0-or-later
// The memory a rendering process may take, held by RLIMIT_DATA: the heap and every private
// writable mapping, which is what Ghostscript's allocations become. The address space is no
// measure here: fonts and the library are mapped read-only, and a sanitized build reserves
// terabytes of shadow memory up front.
#pragma once

#include <optional>
#include <sys/types.h>

namespace platform::ghostscript {

// Bytes of data this process has mapped (VmData), as RLIMIT_DATA counts them; a forked child
// starts with the same. None where /proc does not say.
std::optional<unsigned long long> MappedDataBytes();

// Holds process `pid` (0: this one) to `base` bytes of data and `bytes` more, where a process
// made by fork when this one had `base` mapped takes its share; false where the kernel refuses.
// A process already past the limit keeps what it has and is refused more.
bool LimitData(pid_t pid, unsigned long long base, unsigned long long bytes);

} // namespace platform::ghostscript
