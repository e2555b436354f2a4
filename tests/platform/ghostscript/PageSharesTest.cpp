// SPDX-License-Identifier: AGPL-3.0-or-later
// Where a document is split over several Ghostscript instances, and how.
#include "platform/ghostscript/PageShares.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using platform::ghostscript::PageShare;
using platform::ghostscript::SharePages;

std::string Text(const std::vector<PageShare>& shares) {
    std::string text;
    for (const PageShare& share : shares)
        text += std::to_string(share.first) + "-" + std::to_string(share.last) + " ";
    return text;
}

TEST(PageSharesTest, SplitsOnlyWhereEachShareHasWorkEnough) {
    struct Case {
        int pages;
        int dpi;
        unsigned instances;
        const char* shares;
    };
    const Case cases[] = {
        {1, 72, 8, "1-1 "},          // the small documents of every day: one instance
        {3, 150, 8, "1-3 "},         //
        {31, 150, 8, "1-31 "},       // less than two shares' work at 150 DPI
        {32, 150, 8, "1-16 17-32 "}, // two shares of 16
        {7, 300, 8, "1-7 "},         // a page at 300 DPI is four at 150
        {9, 300, 8, "1-5 6-9 "},     // the first share takes the page left over
        {64, 150, 1, "1-64 "},       // one instance asked for
        {5, 1024, 8, "1-3 4-5 "},    // at least two pages a share
        {500, 300, 8, "1-63 64-126 127-189 190-252 253-314 315-376 377-438 439-500 "},
        {0, 150, 8, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(SharePages(c.pages, c.dpi, c.instances)), c.shares)
            << c.pages << " pages at " << c.dpi << " DPI, " << c.instances << " instances";
}

TEST(PageSharesTest, AFileTooSmallForThePagesWorthSharingIsNotCounted) {
    using platform::ghostscript::MayBeWorthSharing;
    // Two shares at 72 DPI want 139 pages, some 2.8 KB at the least; at 300 DPI eight.
    EXPECT_FALSE(MayBeWorthSharing(1200, 72));
    EXPECT_TRUE(MayBeWorthSharing(3000, 72));
    EXPECT_FALSE(MayBeWorthSharing(150, 300));
    EXPECT_TRUE(MayBeWorthSharing(200, 300));
}

TEST(PageSharesTest, InstancesTakeTheCoresNothingElseKeepsBusy) {
    using platform::ghostscript::InstancesForIdleCores;
    struct Case {
        unsigned cores;
        unsigned runnable; // the caller among them
        unsigned instances;
    };
    const Case cases[] = {
        {2, 1, 2},   // an idle machine
        {2, 2, 1},   // another conversion on the other core
        {2, 9, 1},   // a busy machine: one instance, never none
        {64, 1, 8},  // a large server: eight at most
        {64, 60, 5}, //
        {1, 1, 1},   //
        {4, 0, 4},   // a count that did not include the caller
    };
    for (const Case& c : cases)
        EXPECT_EQ(InstancesForIdleCores(c.cores, c.runnable), c.instances)
            << c.cores << " cores, " << c.runnable << " runnable";
}

} // namespace
