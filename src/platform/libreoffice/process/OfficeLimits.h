// SPDX-License-Identifier: AGPL-3.0-or-later
// What one LibreOffice may take of the machine: memory, and the size of what it writes.
#pragma once

#include <sys/resource.h>

namespace platform::office {

// The largest LibreOffices of large documents measured took under 300 MB of data (a 40-slide
// deck of 10 MB photos, 100,000 rows of figures, a thousand pages of text) and wrote PDFs of
// under 20 MB: the defaults leave several times that, and stop a document built to take the
// machine's memory or disk long before it does.
inline constexpr rlim_t kDefaultOfficeMemoryMegabytes = 2048;
inline constexpr rlim_t kDefaultOfficeFileMegabytes = 2048;

struct OfficeLimits {
    rlim_t memory = RLIM_INFINITY;   // bytes of data (heap and other private memory)
    rlim_t fileSize = RLIM_INFINITY; // bytes of any one file it writes
};

// PAGECAST_OFFICE_MEMORY and PAGECAST_OFFICE_FILE_SIZE in megabytes; 0 there means none. Unset
// or unreadable: the defaults.
OfficeLimits ReadOfficeLimits();

// Sets the limits on the calling process, in the child between fork and exec (async-signal-safe).
// Past the memory limit LibreOffice's allocations fail and it ends; past the file limit its write
// is refused with SIGXFSZ, which ends it. Either way the conversion fails at once.
void ApplyOfficeLimits(const OfficeLimits& limits);

} // namespace platform::office
