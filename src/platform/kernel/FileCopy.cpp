// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/kernel/FileCopy.h"

#include <cerrno>
#include <cstddef>
#include <unistd.h>

namespace platform {

// Moves bytes through a 64 KiB buffer until read reports the end, repeating calls that a signal
// interrupted.
bool CopyFileContent(int from, int to) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof(buffer));
        if (got == 0)
            return true;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // write may take less than it is offered: with 65536 bytes read and 40000 written, the
        // next turn offers the remaining 25536.
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(to, buffer + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno != EINTR)
                return false;
            if (put > 0)
                done += put;
        }
    }
}

} // namespace platform
