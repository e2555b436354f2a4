// SPDX-License-Identifier: AGPL-3.0-or-later
// A long document drawn by several Ghostscript instances at once, through the built program:
// the pictures are those of one instance, byte for byte, and every limit holds in each instance.
#include "Jpeg.h"
#include "RunProgram.h"
#include "ScopedTempDir.h"
#include "TestPdf.h"
#include "ZipText.h"
#include "platform/ghostscript/shares/CoreUse.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class PagesOnEveryCoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Instances are held to the cores the process may use: on one, nothing is shared.
        if (platform::ghostscript::UsableCores() < 2)
            GTEST_SKIP() << "one core to run on: every document is drawn by one instance";
        fs::create_directories(tmp());
    }
    fs::path tmp() const { return dir.path() / "tmp"; }
    // The program on a document at 300 DPI, where sixteen pages and more are shared out.
    ProgramRun Pagecast(const fs::path& pdf, const fs::path& out,
                        std::vector<std::pair<std::string, std::string>> settings,
                        const char* dpi = "300") {
        fs::create_directories(out);
        ProgramEnvironment environment;
        environment.set = std::move(settings);
        environment.set.push_back({"PAGECAST_TRACE", "1"});
        environment.set.push_back({"TMPDIR", tmp().string()});
        return RunProgram({PAGECAST_EXE, pdf.string(), out.string(), "0", "1", dpi}, environment);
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

// Whatever the document does, several instances give what one gives: the exit code, the names
// of the pictures and their bytes, and where every page is drawn, Ghostscript's messages. Pages
// of 200 points square keep each run short; at 300 DPI 24 of them are shared out over three.
TEST_F(PagesOnEveryCoreTest, SeveralInstancesGiveWhatOneGives) {
    const TestPdfPage small{200, 200};
    const TestPdfPage tooTallForJpeg{10, 40000};
    using Settings = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* what;
        std::string pdf;
        Settings settings;
        int exitCode;
    };
    const Case cases[] = {
        {"a document", MakeTestPdf(24, small), {}, 0},
        // Ghostscript numbers the pictures by the pages it has written: after a page it could not
        // draw, no later picture may come out under a page's name.
        {"a page too tall for a JPEG first",
         MakePdfWithOnePageOfSize(24, small, 2, tooTallForJpeg),
         {},
         2},
        {"a page too tall for a JPEG midway",
         MakePdfWithOnePageOfSize(24, small, 12, tooTallForJpeg),
         {},
         2},
        {"a page too tall for a JPEG last",
         MakePdfWithOnePageOfSize(24, small, 24, tooTallForJpeg),
         {},
         2},
        {"a page past the pixel limit",
         MakePdfWithOnePageOfSize(24, small, 12, {1000, 1000}),
         {{"PAGECAST_RENDER_MEGAPIXELS", "5"}},
         2},
        {"a page past its time", MakeNestedFormsPdf(16, 11),
         Settings{{"PAGECAST_RENDER_PAGE_TIMEOUT", "2"}, {"PAGECAST_RENDER_TIMEOUT", "0"}}, 2},
        {"a damaged page", MakePdfWithDamagedPage(24, 12), {}, 2},
        // The page count read first is only the page tree's word; Ghostscript counts the pages.
        {"a page tree that states more pages",
         Replaced(MakeTestPdf(24, small), "/Count 24", "/Count 40"),
         {},
         0},
        {"a page tree that states fewer pages",
         Replaced(MakeTestPdf(24, small), "/Count 24", "/Count 20"),
         {},
         0},
        // Every instance opens the document: the repair is said once, and at the end.
        {"a repaired cross-reference table",
         Replaced(MakeTestPdf(24, small), "startxref\n", "startxref\n9"),
         {},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path pdf = dir.path() / "long.pdf";
        WriteFile(pdf.string(), c.pdf);
        fs::remove_all(dir.path() / "one");
        fs::remove_all(dir.path() / "three");
        Settings settings = c.settings;
        settings.push_back({"PAGECAST_RENDER_INSTANCES", "1"});
        const ProgramRun one = Pagecast(pdf, dir.path() / "one", settings);
        settings.back().second = "3";
        const ProgramRun three = Pagecast(pdf, dir.path() / "three", settings);
        EXPECT_EQ(one.exitCode, c.exitCode) << one.standardError;
        EXPECT_EQ(three.exitCode, one.exitCode) << three.standardError;
        EXPECT_EQ(one.standardError.find("instances at once"), std::string::npos)
            << one.standardError;
        EXPECT_NE(three.standardError.find("instances at once"), std::string::npos)
            << three.standardError;
        if (one.exitCode == 0) {
            EXPECT_EQ(GhostscriptSays(three.standardError), GhostscriptSays(one.standardError));
        }
        const std::vector<std::string> names = FileNames(dir.path() / "one");
        EXPECT_EQ(FileNames(dir.path() / "three"), names);
        if (c.exitCode == 0) {
            EXPECT_EQ(names, PictureNames(24));
        }
        for (const std::string& name : names) {
            EXPECT_TRUE(ReadFile((dir.path() / "one" / name).string()) ==
                        ReadFile((dir.path() / "three" / name).string()))
                << name << " differs";
        }
        EXPECT_TRUE(FilesUnder(tmp()).empty());
    }
}

// Instances start before the pages are counted, as many as the document's objects could make
// pages worth; those its four pages are not worth are ended before they draw, and leave nothing.
TEST_F(PagesOnEveryCoreTest, InstancesThePagesAreNotWorthEndBeforeTheyDraw) {
    const fs::path pdf = dir.path() / "short.pdf";
    WriteFile(pdf.string(), MakeTestPdf(4, {612, 792}));
    const ProgramRun one = Pagecast(pdf, dir.path() / "one", {{"PAGECAST_RENDER_INSTANCES", "1"}});
    const ProgramRun asked =
        Pagecast(pdf, dir.path() / "asked", {{"PAGECAST_RENDER_INSTANCES", "3"}});
    ASSERT_EQ(one.exitCode, 0) << one.standardError;
    ASSERT_EQ(asked.exitCode, 0) << asked.standardError;
    EXPECT_NE(asked.standardError.find("(4, as the page tree states them) in 2 instances at once"),
              std::string::npos)
        << asked.standardError;
    EXPECT_EQ(FileNames(dir.path() / "asked"), PictureNames(4));
    for (const std::string& name : PictureNames(4)) {
        EXPECT_TRUE(ReadFile((dir.path() / "one" / name).string()) ==
                    ReadFile((dir.path() / "asked" / name).string()))
            << name << " differs";
    }
    EXPECT_TRUE(FilesUnder(tmp()).empty());
}

// The PDF an office document is exported to is shared out as a PDF given is: its pages are
// counted in the confined child that renders, after the office module has mapped its libraries.
TEST_F(PagesOnEveryCoreTest, ALongOfficeDocumentIsSharedOut) {
    std::string body;
    for (int page = 1; page <= 60; ++page) {
        body += "<w:p><w:r><w:t>Page " + std::to_string(page) + "</w:t></w:r>" +
                (page < 60 ? "<w:r><w:br w:type=\"page\"/></w:r>" : "") + "</w:p>";
    }
    const std::string document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document "
        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
        body + "</w:body></w:document>";
    const fs::path docx = dir.path() / "long.docx";
    ASSERT_TRUE(CopyPackageReplacingPart(std::string(PAGECAST_FIXTURES) + "/report.docx",
                                         docx.string(), "word/document.xml", document));
    // At 150 DPI 60 pages are worth three instances, and cost little.
    const ProgramRun run =
        Pagecast(docx, dir.path() / "out", {{"PAGECAST_RENDER_INSTANCES", "3"}}, "150");
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_NE(run.standardError.find("instances at once"), std::string::npos) << run.standardError;
    EXPECT_EQ(FileNames(dir.path() / "out"), PictureNames(60));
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

// One Ghostscript instance killed while the pages are drawn ends the rendering as a kill of the
// one instance would: exit 2, the pictures of the pages before the one it was on, each byte for
// byte one instance's, nothing later, and nothing left behind.
TEST_F(PagesOnEveryCoreTest, AKilledInstanceEndsTheRenderingAtItsPage) {
    const fs::path pdf = dir.path() / "long.pdf";
    WriteFile(pdf.string(), MakeTestPdf(400, {612, 792}));
    const ProgramRun one = Pagecast(pdf, dir.path() / "one", {{"PAGECAST_RENDER_INSTANCES", "1"}});
    ASSERT_EQ(one.exitCode, 0) << one.standardError;

    const fs::path out = dir.path() / "three";
    fs::create_directories(out);
    // Three instances, or as many as the cores the process may use hold (two at least).
    const std::size_t count = std::min(3U, platform::ghostscript::UsableCores());
    ProgramEnvironment environment;
    environment.set = {{"PAGECAST_RENDER_INSTANCES", std::to_string(count)},
                       {"PAGECAST_TRACE", "1"},
                       {"TMPDIR", tmp().string()}};
    ChildProgram program({PAGECAST_EXE, pdf.string(), out.string(), "0", "1", "300"}, environment);
    // Once some pictures are delivered, the instances are the program's children.
    ASSERT_TRUE(WaitFor(
        [&] { return FileNames(out).size() >= 5 && ChildrenOf(program.pid()).size() == count; },
        std::chrono::seconds(120)));
    const std::vector<pid_t> instances = ChildrenOf(program.pid());
    ::kill(instances[1], SIGKILL);
    const ProgramRun three = program.Wait();

    EXPECT_EQ(three.exitCode, 2) << three.standardError;
    EXPECT_NE(three.standardError.find("Ghostscript ended by signal 9"), std::string::npos)
        << three.standardError;
    const std::vector<std::string> names = FileNames(out);
    ASSERT_LT(names.size(), 400U) << "the kill came after the last page";
    EXPECT_EQ(names, PictureNames(static_cast<int>(names.size())));
    for (const std::string& name : names) {
        EXPECT_TRUE(ReadFile((dir.path() / "one" / name).string()) ==
                    ReadFile((out / name).string()))
            << name << " differs";
    }
    EXPECT_TRUE(FilesUnder(tmp()).empty());
    EXPECT_TRUE(ProcessesWithCommandLine(pdf.string()).empty());
}

// This test's process in a control group of cgroup v1's cpu hierarchy of its own, with a quota of
// `cores`; moved back and the group removed at the end. Not made where the hierarchy cannot be
// written (no root, no v1 cpu controller: cgroup v2 delegates none here).
class CpuQuotaGroup {
public:
    explicit CpuQuotaGroup(int cores) {
        const fs::path root = "/sys/fs/cgroup/cpu";
        fs::path group = root / ("pagecast-test-" + std::to_string(::getpid()));
        std::error_code error;
        if (!fs::create_directory(group, error))
            return;
        m_group = group;
        m_made = WriteText(group / "cpu.cfs_period_us", "100000") &&
                 WriteText(group / "cpu.cfs_quota_us", std::to_string(cores * 100000)) &&
                 WriteText(group / "cgroup.procs", std::to_string(::getpid()));
    }
    ~CpuQuotaGroup() {
        if (m_group.empty())
            return;
        WriteText("/sys/fs/cgroup/cpu/cgroup.procs", std::to_string(::getpid()));
        ::rmdir(m_group.c_str());
    }
    CpuQuotaGroup(const CpuQuotaGroup&) = delete;
    CpuQuotaGroup& operator=(const CpuQuotaGroup&) = delete;

    bool Made() const { return m_made; }

private:
    static bool WriteText(const fs::path& path, const std::string& text) {
        std::ofstream file(path);
        file << text;
        file.flush();
        return static_cast<bool>(file);
    }

    fs::path m_group;
    bool m_made = false;
};

// A CPU quota of two cores holds the cores Pagecast may use to two, whatever its affinity: the
// instances asked for are held to two, and the default never starts more.
TEST_F(PagesOnEveryCoreTest, ACpuQuotaHoldsTheInstancesToItsCores) {
    if (platform::ghostscript::UsableCores() < 3)
        GTEST_SKIP() << "fewer than three cores: a quota of two holds nothing back";
    const CpuQuotaGroup group(2);
    if (!group.Made())
        GTEST_SKIP() << "no cgroup v1 cpu hierarchy to make a group with a quota in";
    EXPECT_EQ(platform::ghostscript::UsableCores(), 2U);
    const fs::path pdf = dir.path() / "long.pdf";
    WriteFile(pdf.string(), MakeTestPdf(60, {612, 792}));
    for (const char* instances : {"8", "0"}) {
        SCOPED_TRACE(instances);
        fs::remove_all(dir.path() / "out");
        const ProgramRun run =
            Pagecast(pdf, dir.path() / "out", {{"PAGECAST_RENDER_INSTANCES", instances}});
        ASSERT_EQ(run.exitCode, 0) << run.standardError;
        // "... in N instances at once", where the pages are shared out at all.
        int started = 1;
        const std::size_t said = run.standardError.find(" instances at once");
        if (said != std::string::npos)
            started = std::atoi(run.standardError.c_str() + run.standardError.rfind(' ', said - 1));
        if (std::string(instances) == "8")
            EXPECT_EQ(started, 2) << run.standardError;
        else
            EXPECT_LE(started, 2) << run.standardError;
        EXPECT_EQ(FileNames(dir.path() / "out"), PictureNames(60));
    }
}
