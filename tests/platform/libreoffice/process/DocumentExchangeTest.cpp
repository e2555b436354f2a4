// Documents passing into and out of a confined LibreOffice's profile: the caller's files are read
// and replaced, never written through a link, and a pipe named as a document holds nothing up.
#include "ScopedTempDir.h"
#include "TestPdf.h"

#include "platform/libreoffice/process/DocumentExchange.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using platform::office::DocumentExchange;

namespace {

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
        EXPECT_EQ(exchange.Import((dir.path() / "pipe.docx").string()), "");
        EXPECT_EQ(exchange.Import((dir.path() / "missing.docx").string()), "");
    }
    EXPECT_TRUE(fs::is_empty(dir.path() / "files" / "in"));
    EXPECT_EQ(ReadFile((dir.path() / "report.docx").string()), "document");
}

// Moved within one file system by a rename, or copied to another (/dev/shm is a tmpfs).
class DeliveredPdfTest : public ::testing::TestWithParam<bool> {
protected:
    fs::path ExchangeFolder() const {
        return GetParam() ? fs::path("/dev/shm") / dir.path().filename() : dir.path() / "files";
    }
    void TearDown() override { fs::remove_all(fs::path("/dev/shm") / dir.path().filename()); }

    ScopedTempDir dir;
};

TEST_P(DeliveredPdfTest, ReplacesWhatIsThereAndNeverWritesThroughALink) {
    if (GetParam() && !fs::is_directory("/dev/shm"))
        GTEST_SKIP() << "no second file system at /dev/shm";
    fs::create_directories(ExchangeFolder());
    const fs::path victim = dir.path() / "victim.txt";
    WriteFile(victim.string(), "not to be written");
    const fs::path pdf = dir.path() / "report.pdf";
    const fs::path linked = dir.path() / "linked.pdf";
    fs::create_symlink(victim, linked);
    WriteFile(pdf.string(), "an earlier PDF");

    DocumentExchange exchange((ExchangeFolder() / "files").string());
    for (const fs::path& target : {pdf, linked}) {
        const std::string written = exchange.OutgoingFor(target.string());
        WriteFile(written, "%PDF new");
        const bool delivered = exchange.Deliver(written, target.string());
        EXPECT_FALSE(fs::exists(written)) << target;
        // A rename replaces a link; so does a copy to another file system, made under a fresh
        // name beside the target and renamed over it.
        EXPECT_TRUE(delivered) << target;
        EXPECT_FALSE(fs::is_symlink(target));
        EXPECT_EQ(ReadFile(target.string()), "%PDF new") << target;
    }
    EXPECT_EQ(ReadFile(victim.string()), "not to be written");
}

INSTANTIATE_TEST_SUITE_P(SameOrOtherFileSystem, DeliveredPdfTest, ::testing::Bool());

} // namespace
