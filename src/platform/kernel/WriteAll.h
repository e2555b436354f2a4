// SPDX-License-Identifier: AGPL-3.0-or-later
// Writing every byte to a descriptor, through interruptions and short writes. Async-signal-safe.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// False when the descriptor takes no more.
bool WriteAll(int fd, const char* data, std::size_t size);
inline bool WriteAll(int fd, std::string_view bytes) {
    return WriteAll(fd, bytes.data(), bytes.size());
}

} // namespace platform
