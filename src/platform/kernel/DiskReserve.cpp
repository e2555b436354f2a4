// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/kernel/DiskReserve.h"

#include <algorithm>
#include <sys/statvfs.h>

namespace platform {

// Works out how many bytes a file system can still take above its reserve; the overload for a path
// gets the sizes from statvfs and leaves the arithmetic to the other.
unsigned long long DiskReserveOf(unsigned long long totalBytes) {
    return std::min(256ULL << 20, totalBytes / 20);
}

unsigned long long RoomAboveReserve(unsigned long long totalBytes,
                                    unsigned long long availableBytes) {
    const unsigned long long reserve = DiskReserveOf(totalBytes);
    // Compared first, as the unsigned subtraction would otherwise wrap to a huge room.
    return availableBytes > reserve ? availableBytes - reserve : 0;
}

std::optional<unsigned long long> RoomAboveReserve(const std::string& path) {
    struct statvfs volume {};
    if (path.empty() || ::statvfs(path.c_str(), &volume) != 0 || volume.f_blocks == 0)
        return std::nullopt;
    // Block counts are in fragments; the block size stands in where no fragment size is given.
    const unsigned long long unit = volume.f_frsize != 0 ? volume.f_frsize : volume.f_bsize;
    return RoomAboveReserve(volume.f_blocks * unit, volume.f_bavail * unit);
}

} // namespace platform
