// SPDX-License-Identifier: AGPL-3.0-or-later
// What one LibreOffice may take of the machine: memory, and the size of what it writes (the
// settings and their defaults: OfficeSettings.h).
#pragma once

#include <sys/resource.h>

namespace platform::office {

struct OfficeLimits {
    rlim_t memory = RLIM_INFINITY;   // bytes of data (heap and other private memory)
    rlim_t fileSize = RLIM_INFINITY; // bytes of any one file it writes
};

// Sets the limits on the calling process, in the child between fork and exec (async-signal-safe).
// Past the memory limit LibreOffice's allocations fail and it ends; past the file limit its write
// is refused with SIGXFSZ, which ends it. Either way the conversion fails at once.
void ApplyOfficeLimits(const OfficeLimits& limits);

} // namespace platform::office
