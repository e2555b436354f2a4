// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/process/OfficeKeep.h"

#include <cerrno>
#include <cstdlib>

namespace platform::office {

std::chrono::seconds OfficeKeepTime() {
    const char* text = std::getenv("PAGECAST_OFFICE_KEEP");
    if (text == nullptr || *text < '0' || *text > '9')
        return std::chrono::seconds(0);
    char* end = nullptr;
    errno = 0;
    const unsigned long long seconds = std::strtoull(text, &end, 10);
    // A year is as long as anyone waits for a next document.
    constexpr unsigned long long kYear = 365ULL * 24 * 3600;
    if (*end != '\0')
        return std::chrono::seconds(0);
    return std::chrono::seconds(errno == ERANGE || seconds > kYear ? kYear : seconds);
}

} // namespace platform::office
