// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/kernel/EnvironmentNumber.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace platform {

// Parses an environment variable with strtoull, closing off the looser forms strtoull would
// accept.
std::optional<unsigned long long> EnvironmentNumber(const char* name) {
    const char* text = std::getenv(name);
    // strtoull skips leading blanks and takes a sign, reading "-1" as the largest value, so the
    // first character must already be a digit.
    if (text == nullptr || *text < '0' || *text > '9')
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const unsigned long long number = std::strtoull(text, &end, 10);
    if (*end != '\0')
        return std::nullopt;
    return errno == ERANGE ? std::numeric_limits<unsigned long long>::max() : number;
}

} // namespace platform
