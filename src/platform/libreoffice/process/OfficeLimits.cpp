// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/process/OfficeLimits.h"

#include "platform/kernel/EnvironmentNumber.h"

namespace platform::office {

namespace {

constexpr rlim_t kMegabyte = 1024 * 1024;

rlim_t BytesFrom(const char* variable, rlim_t defaultMegabytes) {
    const auto megabytes = platform::EnvironmentNumber(variable);
    const rlim_t chosen = megabytes ? static_cast<rlim_t>(*megabytes) : defaultMegabytes;
    // 0, or more than a limit can say, is none.
    if (chosen == 0 || chosen > RLIM_INFINITY / kMegabyte)
        return RLIM_INFINITY;
    return chosen * kMegabyte;
}

void Lower(int resource, rlim_t limit) {
    struct rlimit current {};
    if (limit == RLIM_INFINITY || ::getrlimit(resource, &current) != 0)
        return;
    // Never above what the caller's own limits allow.
    if (current.rlim_max != RLIM_INFINITY && limit > current.rlim_max)
        limit = current.rlim_max;
    const struct rlimit lowered = {limit, limit};
    ::setrlimit(resource, &lowered);
}

} // namespace

OfficeLimits ReadOfficeLimits() {
    return {BytesFrom("PAGECAST_OFFICE_MEMORY", kDefaultOfficeMemoryMegabytes),
            BytesFrom("PAGECAST_OFFICE_FILE_SIZE", kDefaultOfficeFileMegabytes)};
}

void ApplyOfficeLimits(const OfficeLimits& limits) {
    Lower(RLIMIT_DATA, limits.memory);
    Lower(RLIMIT_FSIZE, limits.fileSize);
}

} // namespace platform::office
