// SPDX-License-Identifier: AGPL-3.0-or-later
// What the user's environment and a hostile PDF may do to rendering, through the built program:
// Ghostscript takes no configuration from the environment, and its time is bounded.
#include "RunProgram.h"
#include "ScopedTempDir.h"
#include "TestPdf.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The files under a folder, however deep.
std::vector<fs::path> FilesUnder(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_directory())
            files.push_back(entry.path());
    }
    return files;
}

class RenderBoundsTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(out()); }
    fs::path out() const { return dir.path() / "out"; }
    ProgramRun Pagecast(const std::string& pdf, const ProgramEnvironment& environment,
                        const char* dpi = "10") {
        return RunProgram({PAGECAST_EXE, pdf, out().string(), "0", "1", dpi}, environment);
    }

    ScopedTempDir dir;
};

TEST_F(RenderBoundsTest, GhostscriptsOwnEnvironmentVariablesChangeNothing) {
    const fs::path pdf = dir.path() / "three.pdf";
    WriteFile(pdf.string(), MakeTestPdf(3));
    struct Case {
        const char* name;
        std::string value;
    };
    const Case cases[] = {
        {"GS_OPTIONS", "-q"},           // silences the page reports success is read from
        {"GS_OPTIONS", "-dLastPage=1"}, // one page of three
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        fs::remove_all(out());
        fs::create_directories(out());
        ProgramEnvironment environment;
        environment.set = {{c.name, c.value}};
        const ProgramRun run = Pagecast(pdf.string(), environment);
        EXPECT_EQ(run.exitCode, 0) << run.standardError;
        EXPECT_EQ(FileNames(out()), (std::vector<std::string>{"_001.jpg", "_002.jpg", "_003.jpg"}));
    }
}

// A PDF built to keep Ghostscript busy for hours is stopped at the limit, cleanly: result 2,
// nothing of the render left behind, and the same process renders on (the dialog's case).
TEST_F(RenderBoundsTest, RenderingEndsAtItsTimeLimit) {
    const fs::path busy = dir.path() / "busy.pdf";
    WriteFile(busy.string(), MakeNestedFormsPdf(16));
    ProgramEnvironment environment;
    environment.set = {{"PAGECAST_RENDER_TIMEOUT", "1"},
                       {"PAGECAST_TRACE", "1"},
                       {"TMPDIR", (dir.path() / "tmp").string()}};
    fs::create_directories(dir.path() / "tmp");
    const ProgramRun run = Pagecast(busy.string(), environment);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.standardError.find("PAGECAST_RENDER_TIMEOUT"), std::string::npos)
        << run.standardError;
    EXPECT_TRUE(FileNames(out()).empty());
    // The user's temporary folder holds nothing of the render: no pictures, no scratch files.
    EXPECT_TRUE(FilesUnder(dir.path() / "tmp").empty());

    // 0 is no limit; anything unreadable is the default: a plain document renders either way.
    const fs::path plain = dir.path() / "plain.pdf";
    WriteFile(plain.string(), MakeTestPdf(1));
    for (const char* limit : {"0", "soon", "-1"}) {
        environment.set = {{"PAGECAST_RENDER_TIMEOUT", limit}};
        EXPECT_EQ(Pagecast(plain.string(), environment).exitCode, 0) << limit;
    }
}

// Pages already drawn are in the output folder while Ghostscript still draws the next, and the
// temporary folder holds no finished picture.
TEST_F(RenderBoundsTest, EachPictureReachesTheOutputFolderOnceItsPageIsDone) {
    const fs::path pdf = dir.path() / "three-then-busy.pdf";
    WriteFile(pdf.string(), MakeNestedFormsPdf(16, 3));
    fs::create_directories(dir.path() / "tmp");
    ProgramEnvironment environment;
    environment.set = {{"TMPDIR", (dir.path() / "tmp").string()}};
    ChildProgram pagecast({PAGECAST_EXE, pdf.string(), out().string(), "0", "1", "10"},
                          environment);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(out() / "_003.jpg"); }, std::chrono::seconds(120)))
        << "the first three pages never reached the output folder while the fourth was drawn";
    EXPECT_EQ(FileNames(out()), (std::vector<std::string>{"_001.jpg", "_002.jpg", "_003.jpg"}));
    for (const fs::path& file : FilesUnder(dir.path() / "tmp"))
        EXPECT_NE(file.extension(), ".jpg") << "a picture left behind: " << file;
    pagecast.Kill(SIGKILL);
}

// A page too large for a JPEG leaves an empty picture and Ghostscript's "could not draw this page
// at all": no success.
TEST_F(RenderBoundsTest, APageGhostscriptCouldNotDrawIsAFailure) {
    const fs::path pdf = dir.path() / "huge.pdf";
    WriteFile(pdf.string(), MakeTestPdf(1, {14400, 14400}));
    const ProgramRun run = Pagecast(pdf.string(), {}, "1024");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.standardError.find("Could not draw this page"), std::string::npos)
        << run.standardError;
}

} // namespace
