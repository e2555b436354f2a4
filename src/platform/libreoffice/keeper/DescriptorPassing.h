// SPDX-License-Identifier: AGPL-3.0-or-later
// A fixed-size record sent over a local stream socket with a file descriptor beside it.
// Async-signal-safe, for the keeper's use after fork.
#pragma once

#include <cstddef>
#include <sys/types.h>

namespace platform::office {

// Sends the record whole, with `fd` beside it (-1 for none); false when it could not.
bool SendWithDescriptor(int socket, const void* record, std::size_t size, int fd);
// Receives up to `size` bytes, and the descriptor that came beside them into `fd` (-1 when none
// came; close-on-exec). Returns what recv returns: the bytes read, 0 at the end, -1 on an error.
ssize_t ReceiveWithDescriptor(int socket, void* record, std::size_t size, int* fd);

} // namespace platform::office
