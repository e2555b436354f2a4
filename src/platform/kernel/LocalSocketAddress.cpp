// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/kernel/LocalSocketAddress.h"

#include <cstring>

namespace platform {

// Builds a socket path from a descriptor number and a name using only stack storage and plain
// string calls, so nothing is allocated; a false result for length leaves the address cleared with
// only its family set.
bool LocalSocketAddressIn(int folder, const char* name, sockaddr_un& address) {
    if (folder < 0 || name == nullptr || *name == '\0' || std::strchr(name, '/') != nullptr)
        return false;
    address = {};
    address.sun_family = AF_UNIX;
    char digits[16];
    std::size_t count = 0;
    // Digits come out lowest first and are copied backwards below; testing count == 0 gives
    // descriptor 0 its one digit.
    for (unsigned number = static_cast<unsigned>(folder); count == 0 || number != 0; number /= 10)
        digits[count++] = static_cast<char>('0' + number % 10);
    constexpr char kHead[] = "/proc/self/fd/";
    const std::size_t nameLength = std::strlen(name);
    // Descriptor 12 and name "s" need 14 + 2 + 1 + 1 + 1 = 19 bytes, slash and terminator
    // included.
    if (sizeof kHead - 1 + count + 1 + nameLength + 1 > sizeof address.sun_path)
        return false;
    char* at = address.sun_path;
    std::memcpy(at, kHead, sizeof kHead - 1);
    at += sizeof kHead - 1;
    while (count > 0)
        *at++ = digits[--count];
    *at++ = '/';
    std::memcpy(at, name, nameLength + 1);
    return true;
}

} // namespace platform
