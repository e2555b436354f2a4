// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/ghostscript/request/RenderLimits.h"

#include "platform/kernel/EnvironmentNumber.h"

#include <algorithm>
#include <limits>

namespace platform::ghostscript {
namespace {

// A count given in units of `unit`; one too large to hold is no limit.
unsigned long long Scaled(const char* name, unsigned long long unit, unsigned long long fallback) {
    const auto number = platform::EnvironmentNumber(name);
    if (!number)
        return fallback;
    // Dividing first keeps the test itself from overflowing: with a unit of 1048576, a number
    // above 17592186044415 would wrap when multiplied. A number of 0 passes and stays 0.
    if (*number > std::numeric_limits<unsigned long long>::max() / unit)
        return 0;
    return *number * unit;
}

} // namespace

RenderLimits RenderLimitsOfEnvironment() {
    // Left untouched, so that the header's initialisers serve as the fallbacks.
    const RenderLimits defaults;
    RenderLimits limits;
    limits.run = platform::EnvironmentTimeLimit("PAGECAST_RENDER_TIMEOUT", defaults.run);
    limits.page = platform::EnvironmentTimeLimit("PAGECAST_RENDER_PAGE_TIMEOUT", defaults.page);
    // A setting of 150 gives 150000000 pixels.
    limits.pagePixels = Scaled("PAGECAST_RENDER_MEGAPIXELS", 1000 * 1000, defaults.pagePixels);
    limits.runBytes = Scaled("PAGECAST_RENDER_MEGABYTES", 1024 * 1024, defaults.runBytes);
    limits.memory = Scaled("PAGECAST_RENDER_MEMORY", 1024 * 1024, defaults.memory);
    const auto instances = platform::EnvironmentNumber("PAGECAST_RENDER_INSTANCES");
    // Capped while still wide: cast directly to a 32-bit unsigned, 4294967296 would become 0 and
    // ask for as many as stand idle.
    limits.instances = static_cast<unsigned>(
        std::min<unsigned long long>(instances.value_or(0), std::numeric_limits<unsigned>::max()));
    return limits;
}

} // namespace platform::ghostscript
