// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/kernel/EnvironmentNumber.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace platform {

// Turns environment text into numbers and time limits, telling text that is no number from a
// number that is too large.
std::optional<unsigned long long> EnvironmentNumber(const char* name) {
    const char* text = std::getenv(name);
    // strtoull would also take leading blanks and a sign, and turn "-1" into the largest number.
    if (text == nullptr || *text < '0' || *text > '9')
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const unsigned long long number = std::strtoull(text, &end, 10);
    if (*end != '\0')
        return std::nullopt;
    return errno == ERANGE ? std::numeric_limits<unsigned long long>::max() : number;
}

std::chrono::seconds EnvironmentTimeLimit(const char* name, std::chrono::seconds fallback) {
    constexpr unsigned long long kCentury = 100ULL * 365 * 24 * 3600;
    const auto seconds = EnvironmentNumber(name);
    if (!seconds)
        return fallback;
    // An overflowing number arrives as the largest, so it too becomes zero, no limit.
    return std::chrono::seconds(*seconds > kCentury ? 0 : static_cast<long long>(*seconds));
}

} // namespace platform
