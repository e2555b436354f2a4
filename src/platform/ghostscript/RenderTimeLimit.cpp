// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/ghostscript/RenderTimeLimit.h"

#include "platform/kernel/EnvironmentNumber.h"

namespace platform::ghostscript {

std::chrono::seconds RenderTimeLimit() {
    const auto seconds = platform::EnvironmentNumber("PAGECAST_RENDER_TIMEOUT");
    if (!seconds)
        return kDefaultRenderTimeLimit;
    // Beyond a century is no limit either.
    constexpr unsigned long long kCentury = 100ULL * 365 * 24 * 3600;
    return std::chrono::seconds(*seconds > kCentury ? 0 : static_cast<long long>(*seconds));
}

} // namespace platform::ghostscript
