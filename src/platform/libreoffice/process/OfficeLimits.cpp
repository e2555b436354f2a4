// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/process/OfficeLimits.h"

namespace platform::office {

namespace {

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

void ApplyOfficeLimits(const OfficeLimits& limits) {
    Lower(RLIMIT_DATA, limits.memory);
    Lower(RLIMIT_FSIZE, limits.fileSize);
}

} // namespace platform::office
