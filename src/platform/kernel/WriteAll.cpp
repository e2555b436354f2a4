// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/kernel/WriteAll.h"

#include <cerrno>
#include <unistd.h>

namespace platform {

// An empty buffer succeeds without touching fd; after a false return, part of the data may already
// be written.
bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        // Zero fails too: retrying without progress could loop forever.
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace platform
