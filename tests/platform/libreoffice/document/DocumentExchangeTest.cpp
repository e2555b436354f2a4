// SPDX-License-Identifier: AGPL-3.0-or-later
// Documents passing into a confined LibreOffice's profile: the caller's files are read, never
// changed, and a pipe named as a document holds nothing up.
#include "ScopedTempDir.h"
#include "TestPdf.h"

#include "platform/libreoffice/document/DocumentExchange.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using platform::office::DocumentExchange;

namespace {

// Imports two documents with the same file name, a pipe and a missing file into one exchange, then
// checks the copies, the refusals and the clean-up. Both copies are read only after the second
// import, so one that overwrote the other would be noticed. The inner block ends the exchange's
// life before the last checks, which want its "in" folder empty and the original unchanged.
TEST(DocumentExchangeTest, CopiesGoInUnderTheirOwnNamesAndAreRemovedAfterwards) {
    ScopedTempDir dir;
    WriteFile((dir.path() / "report.docx").string(), "document");
    fs::create_directories(dir.path() / "other");
    WriteFile((dir.path() / "other" / "report.docx").string(), "another document");
    {
        DocumentExchange exchange((dir.path() / "files").string());
        const std::string first = exchange.Import((dir.path() / "report.docx").string());
        const std::string second = exchange.Import((dir.path() / "other" / "report.docx").string());
        EXPECT_EQ(fs::path(first).filename(), "report.docx");
        EXPECT_EQ(fs::path(second).filename(), "report.docx");
        EXPECT_EQ(ReadFile(first), "document");
        EXPECT_EQ(ReadFile(second), "another document");
        ::mkfifo((dir.path() / "pipe.docx").c_str(), 0600);
        // Nobody writes to this pipe, so an ordinary blocking open for reading would hang here.
        EXPECT_EQ(exchange.Import((dir.path() / "pipe.docx").string()), "");
        EXPECT_EQ(exchange.Import((dir.path() / "missing.docx").string()), "");
    }
    EXPECT_TRUE(fs::is_empty(dir.path() / "files" / "in"));
    EXPECT_EQ(ReadFile((dir.path() / "report.docx").string()), "document");
}

} // namespace
