// SPDX-License-Identifier: AGPL-3.0-or-later
// Where a document is drawn by several Ghostscript instances, and by how many.
#include "platform/ghostscript/shares/PageShares.h"

#include <gtest/gtest.h>

namespace {

TEST(PageSharesTest, InstancesStartOnlyWhereEachHasWorkEnough) {
    using platform::ghostscript::InstancesWorthStarting;
    struct Case {
        int pages;
        int dpi;
        unsigned most;
        unsigned instances;
    };
    const Case cases[] = {
        {1, 72, 8, 1},      // the small documents of every day: one instance
        {3, 150, 8, 1},     //
        {7, 150, 8, 1},     // less than two instances' work at 150 DPI
        {8, 150, 8, 2},     // four pages each
        {36, 150, 7, 7},    // every core of seven
        {36, 300, 32, 18},  // a page at 300 DPI is four at 150, and two pages each at least
        {3, 300, 8, 1},     //
        {5, 1024, 8, 2},    //
        {64, 150, 1, 1},    // one instance asked for
        {500, 300, 32, 32}, // a large server: the most there are
        {0, 150, 8, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InstancesWorthStarting(c.pages, c.dpi, c.most), c.instances)
            << c.pages << " pages at " << c.dpi << " DPI, at most " << c.most;
}

TEST(PageSharesTest, AFileTooSmallForThePagesWorthSharingIsNotCounted) {
    using platform::ghostscript::MayBeWorthSharing;
    // Two instances at 72 DPI want 35 pages, some 700 bytes at the least; at 300 DPI four.
    EXPECT_FALSE(MayBeWorthSharing(600, 72));
    EXPECT_TRUE(MayBeWorthSharing(800, 72));
    EXPECT_FALSE(MayBeWorthSharing(70, 300));
    EXPECT_TRUE(MayBeWorthSharing(100, 300));
}

} // namespace
