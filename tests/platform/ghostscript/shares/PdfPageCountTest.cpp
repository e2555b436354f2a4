// SPDX-License-Identifier: AGPL-3.0-or-later
// The page count read before the pages are shared out: what the page tree states, and nothing
// where there is nothing to trust.
#include "platform/ghostscript/shares/PdfPageCount.h"

#include "ScopedTempDir.h"
#include "TestPdf.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

using namespace std::chrono_literals;

TEST(PdfPageCountTest, ReadsWhatThePageTreeStatesAndNothingElse) {
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<int> pages;
    };
    const Case cases[] = {
        {"a document", MakeTestPdf(3), 3},
        {"a document of many pages", MakeTestPdf(120), 120},
        // Only a guess: Ghostscript counts the tree's pages, and the renderer checks against it.
        {"a page tree that states more pages than it has",
         Replaced(MakeTestPdf(3), "/Count 3", "/Count 9"), 9},
        {"a cross-reference table in the wrong place",
         Replaced(MakeTestPdf(3), "startxref\n", "startxref\n9"), 3},
        {"a portfolio, whose embedded files are drawn instead",
         Replaced(MakeTestPdf(3), "/Type /Catalog", "/Type /Catalog /Collection << >>"),
         std::nullopt},
        {"a page tree without a count", Replaced(MakeTestPdf(3), "/Count 3", "/Kount 3"),
         std::nullopt},
        {"a negative count", Replaced(MakeTestPdf(3), "/Count 3", "/Count -3"), std::nullopt},
        {"a document cut off before its catalogue", MakeTruncatedPdf(3), std::nullopt},
        {"no PDF at all", "%!PS\nshowpage\n", std::nullopt},
        // Read whole, its table of objects takes qpdf gigabytes and a quarter of a minute.
        {"a table of fifty million objects, past the count's memory",
         MakeHugeXrefStreamPdf(50'000'000), std::nullopt},
        {"an empty file", "", std::nullopt},
    };
    ScopedTempDir dir;
    const std::string path = (dir.path() / "document.pdf").string();
    for (const Case& c : cases) {
        WriteFile(path, c.bytes);
        EXPECT_EQ(platform::ghostscript::CountPdfPages(path, 60s), c.pages) << c.what;
    }
    EXPECT_EQ(platform::ghostscript::CountPdfPages((dir.path() / "absent.pdf").string(), 60s),
              std::nullopt);
}

// A bound on the pages read from the file's end: only what the last trailer states, or nothing.
TEST(PdfPageCountTest, StatedObjectCountIsTheLastTrailersSize) {
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<long long> objects;
    };
    const std::string document = MakeTestPdf(3); // 9 objects and the free one
    const Case cases[] = {
        {"a document", document, 10},
        {"an update after it", document + "trailer\n<< /Size 14 /Prev 9 >>\n%%EOF\n", 14},
        {"a size without a number", Replaced(document, "/Size 10", "/Size /Ten"), std::nullopt},
        {"a size of more digits than any file holds",
         Replaced(document, "/Size 10", "/Size 1234567890123"), std::nullopt},
        {"no size at all", Replaced(document, "/Size 10", "/Sise 10"), std::nullopt},
        {"a size further from the end than a cross-reference section",
         document + std::string(10000, ' '), std::nullopt},
        {"an empty file", "", std::nullopt},
    };
    ScopedTempDir dir;
    const std::string path = (dir.path() / "document.pdf").string();
    for (const Case& c : cases) {
        WriteFile(path, c.bytes);
        EXPECT_EQ(platform::ghostscript::StatedObjectCount(path), c.objects) << c.what;
    }
}

} // namespace
