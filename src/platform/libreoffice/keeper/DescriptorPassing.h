// SPDX-License-Identifier: AGPL-3.0-or-later
// A fixed-size record sent over a local stream socket with file descriptors beside it.
// Async-signal-safe, for the keeper's use after fork.
#pragma once

#include <cstddef>
#include <sys/types.h>

namespace platform::office {

inline constexpr std::size_t kMostDescriptors = 2;

// Sends the record whole, with the `count` descriptors beside it (at most kMostDescriptors);
// false when it could not.
bool SendWithDescriptors(int socket, const void* record, std::size_t size, const int* fds,
                         std::size_t count);
// Receives up to `size` bytes, and the descriptors that came beside them into `fds` in order (-1
// for each that did not come; close-on-exec; any beyond `count` are closed). Returns what recv
// returns: the bytes read, 0 at the end, -1 on an error.
ssize_t ReceiveWithDescriptors(int socket, void* record, std::size_t size, int* fds,
                               std::size_t count);

// The same with one descriptor (-1 for none).
inline bool SendWithDescriptor(int socket, const void* record, std::size_t size, int fd) {
    return SendWithDescriptors(socket, record, size, &fd, fd >= 0 ? 1 : 0);
}
inline ssize_t ReceiveWithDescriptor(int socket, void* record, std::size_t size, int* fd) {
    return ReceiveWithDescriptors(socket, record, size, fd, 1);
}

} // namespace platform::office
