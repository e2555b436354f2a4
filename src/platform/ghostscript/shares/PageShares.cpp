// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/ghostscript/shares/PageShares.h"

#include <algorithm>
#include <cmath>

namespace platform::ghostscript {
namespace {

// Work counted in Letter pages at 150 DPI: the pixels of a page grow with the square of the DPI.
constexpr double kWorkPerInstance = 4;
constexpr int kPagesPerInstance = 2;

} // namespace

int FewestPagesWorthSharing(int dpi) {
    const double scale = std::max(dpi, 1) / 150.0;
    return static_cast<int>(
        std::ceil(std::max<double>(2 * kPagesPerInstance, 2 * kWorkPerInstance / (scale * scale))));
}

bool MayBeWorthSharing(long long bytes, int dpi) {
    // The least a page takes: its object in a compressed object stream, with no content.
    constexpr long long kLeastBytesPerPage = 20;
    return dpi > 0 && bytes >= FewestPagesWorthSharing(dpi) * kLeastBytesPerPage;
}

unsigned InstancesWorthStarting(int pages, int dpi, unsigned most) {
    if (pages < 1 || dpi < 1)
        return 1;
    const double scale = dpi / 150.0;
    const auto byWork = static_cast<long long>(pages * scale * scale / kWorkPerInstance);
    const long long count = std::min(
        {static_cast<long long>(most), byWork, static_cast<long long>(pages / kPagesPerInstance)});
    return static_cast<unsigned>(std::max<long long>(1, count));
}

} // namespace platform::ghostscript
