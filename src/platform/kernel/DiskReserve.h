// SPDX-License-Identifier: AGPL-3.0-or-later
// The free space a file system keeps, whatever a document makes Pagecast write there: other
// programs, and the system itself, go on writing to it.
#pragma once

#include <optional>
#include <string>

namespace platform {

// The reserve of a file system of `totalBytes`: 256 MiB, or 5 % of one smaller than 5 GiB.
unsigned long long DiskReserveOf(unsigned long long totalBytes);

// What a file system of `totalBytes` with `availableBytes` free to the user takes before it
// keeps no more than its reserve: 0 once it is there.
unsigned long long RoomAboveReserve(unsigned long long totalBytes,
                                    unsigned long long availableBytes);

// The same for the file system that holds `path`; none where it cannot be asked.
std::optional<unsigned long long> RoomAboveReserve(const std::string& path);

} // namespace platform
