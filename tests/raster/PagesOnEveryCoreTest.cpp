// SPDX-License-Identifier: AGPL-3.0-or-later
// A long document drawn by several Ghostscript instances at once, through the built program:
// the pictures are those of one instance, byte for byte, and every limit holds in each instance.
#include "Jpeg.h"
#include "RunProgram.h"
#include "ScopedTempDir.h"
#include "TestPdf.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class PagesOnEveryCoreTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(tmp()); }
    fs::path tmp() const { return dir.path() / "tmp"; }
    // The program on a document at 300 DPI, where sixteen pages and more are shared out.
    ProgramRun Pagecast(const fs::path& pdf, const fs::path& out,
                        std::vector<std::pair<std::string, std::string>> settings) {
        fs::create_directories(out);
        ProgramEnvironment environment;
        environment.set = std::move(settings);
        environment.set.push_back({"PAGECAST_TRACE", "1"});
        environment.set.push_back({"TMPDIR", tmp().string()});
        return RunProgram({PAGECAST_EXE, pdf.string(), out.string(), "0", "1", "300"}, environment);
    }

    ScopedTempDir dir;
};

// What Ghostscript says of the document, without the program's own trace.
std::string GhostscriptSays(const std::string& standardError) {
    std::string said;
    std::size_t at = 0;
    while (at < standardError.size()) {
        std::size_t end = standardError.find('\n', at);
        end = end == std::string::npos ? standardError.size() : end + 1;
        const std::string line = standardError.substr(at, end - at);
        if (!line.starts_with("pagecast: "))
            said += line;
        at = end;
    }
    return said;
}

// The pictures and Ghostscript's messages are one instance's, byte for byte, whether the shares
// fit the pages Ghostscript counts or not.
TEST_F(PagesOnEveryCoreTest, PicturesAndMessagesAreOneInstancesByteForByte) {
    struct Case {
        const char* what;
        std::string pdf;
        const char* trace;
    };
    const Case cases[] = {
        {"a document", MakeTestPdf(25), "the 25 pages in 3 instances at once"},
        // Every instance opens the document: the repair is said once, and at the end.
        {"a repaired cross-reference table",
         Replaced(MakeTestPdf(25), "startxref\n", "startxref\n9"),
         "the 25 pages in 3 instances at once"},
        // The shares are made of the count the page tree states; Ghostscript counts the pages.
        {"a page tree that states more pages", Replaced(MakeTestPdf(25), "/Count 25", "/Count 40"),
         "counts other pages than the document states"},
        {"a page tree that states fewer pages", Replaced(MakeTestPdf(25), "/Count 25", "/Count 20"),
         "counts other pages than the document states"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path pdf = dir.path() / "long.pdf";
        WriteFile(pdf.string(), c.pdf);
        fs::remove_all(dir.path() / "one");
        fs::remove_all(dir.path() / "three");
        const ProgramRun one =
            Pagecast(pdf, dir.path() / "one", {{"PAGECAST_RENDER_INSTANCES", "1"}});
        ASSERT_EQ(one.exitCode, 0) << one.standardError;
        EXPECT_EQ(one.standardError.find("instances at once"), std::string::npos)
            << one.standardError;
        const ProgramRun three =
            Pagecast(pdf, dir.path() / "three", {{"PAGECAST_RENDER_INSTANCES", "3"}});
        ASSERT_EQ(three.exitCode, 0) << three.standardError;
        EXPECT_NE(three.standardError.find(c.trace), std::string::npos) << three.standardError;
        EXPECT_EQ(GhostscriptSays(three.standardError), GhostscriptSays(one.standardError));
        ASSERT_EQ(FileNames(dir.path() / "one"), PictureNames(25));
        ASSERT_EQ(FileNames(dir.path() / "three"), PictureNames(25));
        for (const std::string& name : PictureNames(25)) {
            EXPECT_TRUE(ReadFile((dir.path() / "one" / name).string()) ==
                        ReadFile((dir.path() / "three" / name).string()))
                << name << " differs";
        }
        EXPECT_TRUE(FilesUnder(tmp()).empty());
    }
}

// A fault or a limit met in any instance fails the whole with 2; the other instances are
// stopped, only whole pictures reach the output folder, and nothing is left behind.
TEST_F(PagesOnEveryCoreTest, EveryInstanceKeepsTheLimitsAndFailsTheWhole) {
    WriteFile((dir.path() / "damaged.pdf").string(), MakePdfWithDamagedPage(20, 18));
    // The second share's last page keeps Ghostscript busy for hours.
    WriteFile((dir.path() / "busy.pdf").string(), MakeNestedFormsPdf(16, 19));
    // Pages of noise at 300 DPI, some 5.5 MB each: the twentieth megabyte comes early on.
    WriteFile((dir.path() / "noise.pdf").string(), MakeNoisePdf(20, 400, 15.36));
    struct Case {
        const char* pdf;
        std::vector<std::pair<std::string, std::string>> settings;
        const char* says;
    };
    const Case cases[] = {
        {"damaged.pdf", {}, "Error"},
        {"busy.pdf",
         {{"PAGECAST_RENDER_PAGE_TIMEOUT", "2"}, {"PAGECAST_RENDER_TIMEOUT", "0"}},
         "PAGECAST_RENDER_PAGE_TIMEOUT allows"},
        {"busy.pdf",
         {{"PAGECAST_RENDER_PAGE_TIMEOUT", "0"}, {"PAGECAST_RENDER_TIMEOUT", "3"}},
         "PAGECAST_RENDER_TIMEOUT allows"},
        {"noise.pdf", {{"PAGECAST_RENDER_MEGABYTES", "20"}}, "PAGECAST_RENDER_MEGABYTES allows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pdf + (c.settings.empty() ? "" : " " + c.settings[0].first));
        const fs::path out = dir.path() / "out";
        fs::remove_all(out);
        std::vector<std::pair<std::string, std::string>> settings = c.settings;
        settings.push_back({"PAGECAST_RENDER_INSTANCES", "2"});
        const ProgramRun run = Pagecast(dir.path() / c.pdf, out, settings);
        EXPECT_EQ(run.exitCode, 2) << run.standardError;
        EXPECT_NE(run.standardError.find("instances at once"), std::string::npos)
            << run.standardError;
        EXPECT_NE(run.standardError.find(c.says), std::string::npos) << run.standardError;
        std::uintmax_t total = 0;
        for (const std::string& name : FileNames(out)) {
            const std::string bytes = ReadFile((out / name).string());
            total += bytes.size();
            EXPECT_TRUE(bytes.starts_with("\xFF\xD8") && bytes.ends_with("\xFF\xD9")) << name;
        }
        EXPECT_LE(total, 20U * 1024 * 1024);
        EXPECT_TRUE(FilesUnder(tmp()).empty()) << FilesUnder(tmp()).front();
    }
    // The instances of the stopped renderings are gone.
    EXPECT_TRUE(ProcessesWithCommandLine((dir.path() / "busy.pdf").string()).empty());
}

} // namespace
