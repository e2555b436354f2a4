// SPDX-License-Identifier: AGPL-3.0-or-later
// Ghostscript's account of the pages, as it reaches the program in pieces of any size: success
// rests on it, so a report that only looks complete must not pass.
#include "raster/GhostscriptMessages.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct Case {
    const char* what;
    std::string output;
    // Stays 0 unless a range line starting at page 1 and ending in a full stop was read; a missing
    // or repeated page leaves the count as announced.
    int documentPages;
    bool everyPage;
};

// The piece must be above zero, or the loop would never advance. Empty output skips the loop, so
// only Finish is called.
void Feed(GhostscriptMessages& messages, const std::string& output, std::size_t piece) {
    for (std::size_t at = 0; at < output.size(); at += piece) {
        // substr shortens the last piece to what is left, so the size passed on is the part's own,
        // not the piece's.
        const std::string part = output.substr(at, piece);
        messages.TakeOutput(part.data(), static_cast<int>(part.size()));
    }
    // A last line without a newline, such as a closing "Page 1", can count only once the end of
    // the output is known.
    messages.Finish();
}

TEST(GhostscriptMessagesTest, EveryPageCountsOnlyWhenEachWasAnnouncedInOrder) {
    const Case cases[] = {
        {"three pages", "Processing pages 1 through 3.\nPage 1\nPage 2\nPage 3\n", 3, true},
        {"last line without its end", "Processing pages 1 through 1.\nPage 1", 1, true},
        {"a page missing", "Processing pages 1 through 3.\nPage 1\nPage 3\n", 3, false},
        {"the last page missing", "Processing pages 1 through 3.\nPage 1\nPage 2\n", 3, false},
        {"a page twice", "Processing pages 1 through 2.\nPage 1\nPage 1\nPage 2\n", 2, false},
        {"no range", "Page 1\nPage 2\n", 0, false},
        {"a range not from the first page", "Processing pages 2 through 3.\nPage 2\nPage 3\n", 0,
         false},
        {"a range without its full stop", "Processing pages 1 through 1\nPage 1\n", 0, false},
        {"a page line with more after the number", "Processing pages 1 through 1.\nPage 1x\n", 1,
         false},
        {"other lines between the pages",
         "Processing pages 1 through 2.\nPage 1\nLoading NimbusSans-Regular font\nPage 2\n", 2,
         true},
        {"nothing at all", "", 0, false},
    };
    for (const Case& c : cases) {
        // Single bytes split every line; by 7, the fifth piece of the three-page output is
        // ".\nPage ", the end of one line with the start of the next; 4096 takes each output
        // whole.
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
            GhostscriptMessages messages;
            Feed(messages, c.output, piece);
            EXPECT_EQ(messages.DocumentPages(), c.documentPages) << c.what << ", by " << piece;
            EXPECT_EQ(messages.EveryPageAnnounced(), c.everyPage) << c.what << ", by " << piece;
        }
    }
}

} // namespace
