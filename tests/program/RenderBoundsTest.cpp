// SPDX-License-Identifier: AGPL-3.0-or-later
// What the user's environment and a hostile PDF may do to rendering, through the built program:
// Ghostscript takes no configuration from the environment, and its time, the pixels of a page and
// the bytes of a run are bounded.
#include "Jpeg.h"
#include "RunProgram.h"
#include "SanitizedBuild.h"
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
// nothing of the render left behind. The whole run's limit and each page's stop it alike.
TEST_F(RenderBoundsTest, RenderingEndsAtItsTimeLimits) {
    const fs::path busy = dir.path() / "busy.pdf";
    WriteFile(busy.string(), MakeNestedFormsPdf(16));
    fs::create_directories(dir.path() / "tmp");
    const std::pair<const char*, const char*> limits[] = {
        {"PAGECAST_RENDER_TIMEOUT", "PAGECAST_RENDER_PAGE_TIMEOUT"},
        {"PAGECAST_RENDER_PAGE_TIMEOUT", "PAGECAST_RENDER_TIMEOUT"},
    };
    for (const auto& [limit, other] : limits) {
        SCOPED_TRACE(limit);
        ProgramEnvironment environment;
        environment.set = {{limit, "1"},
                           {other, "0"},
                           {"PAGECAST_TRACE", "1"},
                           {"TMPDIR", (dir.path() / "tmp").string()}};
        const ProgramRun run = Pagecast(busy.string(), environment);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.standardError.find(std::string(limit) + " allows"), std::string::npos)
            << run.standardError;
        EXPECT_TRUE(FileNames(out()).empty());
        // The user's temporary folder holds nothing of the render: no pictures, no scratch files.
        EXPECT_TRUE(FilesUnder(dir.path() / "tmp").empty());
    }

    // 0 is no limit; anything unreadable is the default: a plain document renders either way.
    const fs::path plain = dir.path() / "plain.pdf";
    WriteFile(plain.string(), MakeTestPdf(1));
    for (const char* setting :
         {"PAGECAST_RENDER_TIMEOUT", "PAGECAST_RENDER_PAGE_TIMEOUT", "PAGECAST_RENDER_MEGAPIXELS",
          "PAGECAST_RENDER_MEGABYTES", "PAGECAST_RENDER_MEMORY"}) {
        for (const char* value : {"0", "soon", "-1"}) {
            ProgramEnvironment environment;
            environment.set = {{setting, value}};
            EXPECT_EQ(Pagecast(plain.string(), environment).exitCode, 0) << setting << value;
        }
    }
}

// Past the pixels of a page or the bytes of a run, rendering fails with 2 and only whole
// pictures reach the output folder, together within the limit; the temporary folder keeps none.
TEST_F(RenderBoundsTest, PicturesPastTheirLimitsFailWithoutAPartPicture) {
    // A page of tiled noise JPEG cannot compress: some 5.5 MB a page of 400 points at 300 DPI.
    WriteFile((dir.path() / "noise.pdf").string(), MakeNoisePdf(3, 400, 15.36));
    // A thousand points square at 1024 DPI, 202 million pixels: a 400 MB picture unbounded.
    WriteFile((dir.path() / "huge-noise.pdf").string(), MakeNoisePdf(1, 1000, 4.5));
    WriteFile((dir.path() / "large.pdf").string(), MakeTestPdf(2, {1500, 1500}));
    struct Case {
        const char* pdf;
        const char* dpi;
        std::vector<std::pair<std::string, std::string>> limits;
        int exitCode;
        std::vector<std::string> pictures;
        const char* says;
    };
    const Case cases[] = {
        // The default pixel limit, before Ghostscript draws anything.
        {"huge-noise.pdf", "1024", {}, 2, {}, "PAGECAST_RENDER_MEGAPIXELS allows"},
        // 1500 points at 72 DPI: 2.25 million pixels, past 2 and within 3; Ghostscript's
        // default paper, which it takes between pages, is let through.
        {"large.pdf", "72", {{"PAGECAST_RENDER_MEGAPIXELS", "2"}}, 2, {}, "MEGAPIXELS allows"},
        {"large.pdf", "72", {{"PAGECAST_RENDER_MEGAPIXELS", "3"}}, 0, {"_001.jpg", "_002.jpg"}, ""},
        // One picture past the bytes: its write is refused halfway.
        {"noise.pdf", "300", {{"PAGECAST_RENDER_MEGABYTES", "1"}}, 2, {}, ""},
        // Each picture within the bytes, the third past them together.
        {"noise.pdf",
         "300",
         {{"PAGECAST_RENDER_MEGABYTES", "12"}},
         2,
         {"_001.jpg", "_002.jpg"},
         "PAGECAST_RENDER_MEGABYTES allows"},
        {"noise.pdf",
         "300",
         {{"PAGECAST_RENDER_MEGABYTES", "17"}},
         0,
         {"_001.jpg", "_002.jpg", "_003.jpg"},
         ""},
    };
    fs::create_directories(dir.path() / "tmp");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pdf) + " at " + c.dpi + " DPI" +
                     (c.limits.empty() ? "" : ", " + c.limits[0].first + "=" + c.limits[0].second));
        fs::remove_all(out());
        fs::create_directories(out());
        ProgramEnvironment environment;
        environment.set = c.limits;
        environment.set.push_back({"PAGECAST_TRACE", "1"});
        environment.set.push_back({"TMPDIR", (dir.path() / "tmp").string()});
        const ProgramRun run = Pagecast((dir.path() / c.pdf).string(), environment, c.dpi);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.standardError;
        EXPECT_NE(run.standardError.find(c.says), std::string::npos) << run.standardError;
        EXPECT_EQ(FileNames(out()), c.pictures);
        std::uintmax_t total = 0;
        for (const std::string& name : FileNames(out())) {
            const std::string bytes = ReadFile((out() / name).string());
            total += bytes.size();
            EXPECT_TRUE(ReadJpegInfo(bytes).valid && bytes.ends_with("\xFF\xD9"))
                << name << " is not a whole picture";
        }
        if (!c.limits.empty() && c.limits[0].first == "PAGECAST_RENDER_MEGABYTES") {
            EXPECT_LE(total, std::stoull(c.limits[0].second) * 1024 * 1024);
        }
        EXPECT_TRUE(FilesUnder(dir.path() / "tmp").empty());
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

// Past its memory, one instance or the pages shared out over several, rendering fails with 2
// at once and the trace names the limit; within it the same documents render.
TEST_F(RenderBoundsTest, RenderingFailsWithinItsMemory) {
    if (kSanitizedBuild)
        GTEST_SKIP() << "a sanitized build's shadow memory and quarantine take its memory limits";
    WriteFile((dir.path() / "one.pdf").string(), MakeTestPdf(1));
    WriteFile((dir.path() / "long.pdf").string(), MakeTestPdf(200));
    struct Case {
        const char* pdf;
        const char* megabytes;
        int exitCode;
        std::size_t pictures;
    };
    const Case cases[] = {
        {"one.pdf", "2", 2, 0},
        {"long.pdf", "2", 2, 0},
        // Within a few dozen megabytes an instance, a page at 1024 DPI is drawn in bands.
        {"one.pdf", "100", 0, 1},
        {"long.pdf", "300", 0, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pdf) + " within " + c.megabytes + " MB");
        fs::remove_all(out());
        fs::create_directories(out());
        ProgramEnvironment environment;
        environment.set = {{"PAGECAST_RENDER_MEMORY", c.megabytes}, {"PAGECAST_TRACE", "1"}};
        const char* dpi = c.pictures > 1 ? "150" : "1024";
        const ProgramRun run = Pagecast((dir.path() / c.pdf).string(), environment, dpi);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.standardError;
        EXPECT_EQ(FileNames(out()).size(), c.pictures);
        // Ghostscript says it ran out (a VMerror), or an allocation of the instance's own C++ code
        // is refused first and ends it: either way the trace names the limit.
        if (c.exitCode != 0) {
            const bool said =
                run.standardError.find("PAGECAST_RENDER_MEMORY allows") != std::string::npos ||
                run.standardError.find("refused memory past PAGECAST_RENDER_MEMORY") !=
                    std::string::npos;
            EXPECT_TRUE(said) << run.standardError;
        }
    }
}

// A small PDF that makes Ghostscript keep a table of fifty million objects (2 GB unbounded) ends
// within the memory it is given, its largest process too, whether Ghostscript gives up or
// repairs the document.
TEST_F(RenderBoundsTest, AHostilePdfEndsWithinItsMemory) {
    if (kSanitizedBuild)
        GTEST_SKIP() << "a sanitized build's shadow memory and quarantine take its memory limits";
    const fs::path pdf = dir.path() / "huge-xref.pdf";
    WriteFile(pdf.string(), MakeHugeXrefStreamPdf(50'000'000));
    ProgramEnvironment environment;
    environment.set = {{"PAGECAST_RENDER_MEMORY", "256"}};
    const ProgramRun run = Pagecast(pdf.string(), environment);
    EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 2) << run.standardError;
    // The limit is on what the rendering takes beyond the program's copy it starts as (some
    // 30 MB, its libraries' pages among them).
    EXPECT_LT(run.largestResidentKilobytes, (256 + 64) * 1024) << run.standardError;
}

// Pictures stop where a file system they are written to would keep less than its reserve: on a
// file system of 100 MiB with 12 free, which keeps 5, the second picture of 5.5 MB is not
// delivered, whether it holds the render and scratch folders and the output folder, or the output
// folder alone. The file system is a tmpfs of a mount namespace of the run's own.
TEST_F(RenderBoundsTest, PicturesStopAtTheFileSystemsReserve) {
    const char* unshare = "/usr/bin/unshare";
    if (!fs::exists(unshare))
        GTEST_SKIP() << "no " << unshare << " here";
    WriteFile((dir.path() / "noise.pdf").string(), MakeNoisePdf(3, 400, 15.36));
    const fs::path volume = dir.path() / "volume";
    fs::create_directories(volume);
    fs::create_directories(dir.path() / "tmp");
    // $1 the file system, $2 the program, $3 the PDF, $4 the output folder, $5 the temporary one.
    const std::string script = "mount -t tmpfs -o size=100m none \"$1\" 2>/dev/null || exit 77; "
                               "head -c 88M /dev/zero > \"$1/fill\" && mkdir -p \"$4\" \"$5\" && "
                               "TMPDIR=\"$5\" exec \"$2\" \"$3\" \"$4\" 0 1 300";
    struct Case {
        fs::path output;
        fs::path temporary;
        const char* says;
    };
    const Case cases[] = {
        {volume / "out", volume / "tmp", "would keep less than its reserve free"},
        {volume / "out", dir.path() / "tmp", "the output folder's file system would keep less"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("output in " + c.output.string() + ", temporary folder " +
                     c.temporary.string());
        ProgramEnvironment environment;
        environment.set = {{"PAGECAST_TRACE", "1"}};
        const ProgramRun run = RunProgram(
            {unshare, "-rm", "sh", "-c", script, "sh", volume.string(), PAGECAST_EXE,
             (dir.path() / "noise.pdf").string(), c.output.string(), c.temporary.string()},
            environment);
        if (run.exitCode == 77 || run.standardError.starts_with("unshare:"))
            GTEST_SKIP() << "no mount namespace of our own here: " << run.standardError;
        EXPECT_EQ(run.exitCode, 2) << run.standardError;
        EXPECT_NE(run.standardError.find(c.says), std::string::npos) << run.standardError;
    }
    EXPECT_TRUE(FilesUnder(dir.path() / "tmp").empty());
}

// Only a PDF is rendered: a PostScript program under a PDF's name, which would set its own page
// size and page procedures past the pixel limit, is refused before Ghostscript starts.
TEST_F(RenderBoundsTest, WhatIsNoPdfIsNotRendered) {
    const std::string postScript = "<< /PageSize [14400 14400] /BeginPage { pop } >> "
                                   "setpagedevice\n0 0 moveto 9 9 lineto stroke\nshowpage\n";
    struct Case {
        const char* name;
        std::string bytes;
        int exitCode;
    };
    const Case cases[] = {
        {"postscript.pdf", "%!PS\n" + postScript, 2},
        {"bare-postscript.pdf", postScript, 2},
        {"postscript-then-pdf.pdf", "%!PS\n" + postScript + MakeTestPdf(1), 2},
        {"header-too-late.pdf", std::string(1100, ' ') + MakeTestPdf(1), 2},
        // As Ghostscript reads them: garbage before the header is warned of, the PDF rendered.
        {"garbage-first.pdf", "From a mail gateway\n" + MakeTestPdf(1), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(out());
        fs::create_directories(out());
        const fs::path source = dir.path() / c.name;
        WriteFile(source.string(), c.bytes);
        ProgramEnvironment environment;
        environment.set = {{"PAGECAST_TRACE", "1"}};
        const ProgramRun run = Pagecast(source.string(), environment);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.standardError;
        EXPECT_EQ(FileNames(out()).size(), c.exitCode == 0 ? 1U : 0U);
        EXPECT_EQ(run.standardError.find("Ghostscript not run: the document is no PDF") !=
                      std::string::npos,
                  c.exitCode != 0)
            << run.standardError;
    }
}

// A page too large for a JPEG leaves an empty picture and Ghostscript's "could not draw this page
// at all": no success.
TEST_F(RenderBoundsTest, APageGhostscriptCouldNotDrawIsAFailure) {
    const fs::path pdf = dir.path() / "huge.pdf";
    WriteFile(pdf.string(), MakeTestPdf(1, {14400, 14400}));
    ProgramEnvironment environment;
    environment.set = {{"PAGECAST_RENDER_MEGAPIXELS", "0"}}; // else it is refused before drawing
    const ProgramRun run = Pagecast(pdf.string(), environment, "1024");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.standardError.find("Could not draw this page"), std::string::npos)
        << run.standardError;
}

} // namespace
