// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/ghostscript/PageShares.h"

#include "platform/kernel/EnvironmentNumber.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sched.h>

namespace platform::ghostscript {
namespace {

constexpr unsigned kMostInstances = 8;
// Work counted in Letter pages at 150 DPI: the pixels of a page grow with the square of the DPI.
constexpr double kWorkPerShare = 16;
constexpr int kPagesPerShare = 2;

} // namespace

unsigned InstancesForIdleCores(unsigned cores, unsigned runnable) {
    const unsigned busy = runnable > 0 ? runnable - 1 : 0;
    return std::clamp(cores > busy ? cores - busy : 1U, 1U, kMostInstances);
}

unsigned DefaultRenderInstances() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    const int available =
        ::sched_getaffinity(0, sizeof(cores), &cores) == 0 ? CPU_COUNT(&cores) : 1;
    // The fourth field: the tasks runnable at this moment, the caller among them, of all there are.
    unsigned runnable = 1;
    if (std::FILE* load = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(load, "%*s %*s %*s %u/", &runnable) != 1)
            runnable = 1;
        std::fclose(load);
    }
    return InstancesForIdleCores(static_cast<unsigned>(std::max(available, 1)), runnable);
}

unsigned RenderInstances() {
    const auto instances = platform::EnvironmentNumber("PAGECAST_RENDER_INSTANCES");
    if (!instances || *instances == 0)
        return DefaultRenderInstances();
    return static_cast<unsigned>(std::min<unsigned long long>(*instances, 1024));
}

int FewestPagesWorthSharing(int dpi) {
    const double scale = std::max(dpi, 1) / 150.0;
    return static_cast<int>(
        std::ceil(std::max<double>(2 * kPagesPerShare, 2 * kWorkPerShare / (scale * scale))));
}

bool MayBeWorthSharing(long long bytes, int dpi) {
    // The least a page takes: its object in a compressed object stream, with no content.
    constexpr long long kLeastBytesPerPage = 20;
    return dpi > 0 && bytes >= FewestPagesWorthSharing(dpi) * kLeastBytesPerPage;
}

std::vector<PageShare> SharePages(int pages, int dpi, unsigned instances) {
    if (pages < 1)
        return {};
    const double scale = dpi / 150.0;
    const double work = pages * scale * scale;
    const auto byWork = static_cast<long long>(work / kWorkPerShare);
    const long long count =
        std::max<long long>(1, std::min({static_cast<long long>(instances), byWork,
                                         static_cast<long long>(pages / kPagesPerShare)}));
    std::vector<PageShare> shares;
    int first = 1;
    for (long long share = 0; share < count; ++share) {
        // The first shares take one page more where the pages do not divide evenly.
        const int size = static_cast<int>(pages / count + (share < pages % count ? 1 : 0));
        shares.push_back({first, first + size - 1});
        first += size;
    }
    return shares;
}

} // namespace platform::ghostscript
