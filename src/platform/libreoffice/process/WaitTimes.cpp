// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/process/WaitTimes.h"

#include <cstdlib>
#include <cstring>

namespace platform::office {
namespace {

// Whole seconds from the variable, up to a day; the default when unset or anything else.
std::chrono::seconds SecondsFrom(const char* variable, std::chrono::seconds fallback) {
    const char* text = std::getenv(variable);
    if (text == nullptr || *text == '\0' || std::strlen(text) > 5 ||
        std::strspn(text, "0123456789") != std::strlen(text) || std::atoi(text) > 86400)
        return fallback;
    return std::chrono::seconds(std::atoi(text));
}

} // namespace

std::chrono::seconds EndingGrace() {
    static const std::chrono::seconds grace =
        SecondsFrom("PAGECAST_OFFICE_ENDING_GRACE", std::chrono::seconds(10));
    return grace;
}

std::chrono::seconds DeadPipeAge() {
    static const std::chrono::seconds age =
        SecondsFrom("PAGECAST_DEAD_PIPE_AGE", std::chrono::seconds(10));
    return age;
}

} // namespace platform::office
