// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/process/OfficeSettings.h"

#include "platform/kernel/EnvironmentNumber.h"

#include <algorithm>

namespace platform::office {

namespace {

// Turns environment variables into durations and byte limits for the office conversions. Numbers
// come through EnvironmentNumber or EnvironmentTimeLimit, and a number out of range is treated by
// what it sets: a wait falls back to its default, the keep time is cut to a year, and a size too
// large to express becomes no limit. Only the ending grace is held here after its first reading.
constexpr unsigned long long kDay = 24ULL * 3600;
constexpr unsigned long long kYear = 365 * kDay;
constexpr rlim_t kMegabyte = 1024 * 1024;

// The cast to a signed count cannot overflow, as callers pass at most a day or a year.
std::chrono::seconds Seconds(unsigned long long seconds) {
    return std::chrono::seconds(static_cast<long long>(seconds));
}

// Whole seconds up to a day; past it, or unreadable, the default.
std::chrono::seconds WaitFrom(const char* variable, std::chrono::seconds fallback) {
    const auto seconds = platform::EnvironmentNumber(variable);
    // Zero is a valid wait and not the default: 0 gives no wait, 86400 a day, and 86401 the
    // fallback.
    return seconds && *seconds <= kDay ? Seconds(*seconds) : fallback;
}

rlim_t BytesFrom(const char* variable, rlim_t defaultMegabytes) {
    const auto megabytes = platform::EnvironmentNumber(variable);
    const rlim_t chosen = megabytes ? static_cast<rlim_t>(*megabytes) : defaultMegabytes;
    // 0, or more than a limit can say, is none.
    if (chosen == 0 || chosen > RLIM_INFINITY / kMegabyte)
        return RLIM_INFINITY;
    // The check above keeps this product within rlim_t; 2048 megabytes become 2,147,483,648 bytes.
    return chosen * kMegabyte;
}

} // namespace

std::chrono::seconds OfficeTimeLimit() {
    return platform::EnvironmentTimeLimit("PAGECAST_OFFICE_TIMEOUT", kDefaultOfficeTimeLimit);
}

std::chrono::seconds PackageCheckTimeLimit() {
    return platform::EnvironmentTimeLimit("PAGECAST_OFFICE_CHECK_TIMEOUT",
                                          kDefaultPackageCheckTimeLimit);
}

OfficeLimits ReadOfficeLimits() {
    // The order must follow the fields of OfficeLimits, memory first: both are rlim_t, so a swap
    // would compile.
    return {BytesFrom("PAGECAST_OFFICE_MEMORY", kDefaultOfficeMemoryMegabytes),
            BytesFrom("PAGECAST_OFFICE_FILE_SIZE", kDefaultOfficeFileMegabytes)};
}

std::chrono::seconds OfficeKeepTime() {
    const auto seconds = platform::EnvironmentNumber("PAGECAST_OFFICE_KEEP");
    return seconds ? Seconds(std::min(*seconds, kYear)) : std::chrono::seconds(0);
}

std::chrono::seconds EndingGrace() {
    static const std::chrono::seconds grace =
        WaitFrom("PAGECAST_OFFICE_ENDING_GRACE", std::chrono::seconds(10));
    return grace;
}

} // namespace platform::office
