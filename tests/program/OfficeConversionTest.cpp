// SPDX-License-Identifier: AGPL-3.0-or-later
// Office documents converted by the built program through real LibreOffice.
#include "Jpeg.h"
#include "RunProgram.h"
#include "ScopedTempDir.h"
#include "TestPdf.h"
#include "platform/kernel/UniqueFd.h"
#include "platform/libreoffice/OfficeProgram.h"
#include "platform/libreoffice/profile/PersistentProfiles.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <list>
#include <set>
#include <sstream>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A copy of the program with its office module in a folder of its own, so that its Temp folder
// is the test's.
class LibreOfficeTest : public ::testing::Test {
protected:
    void SetUp() override {
        CopyProgramInto(bin());
        fs::create_directories(out());
    }
    fs::path bin() const { return dir.path() / "bin"; }
    fs::path program() const { return bin() / "pagecast"; }
    fs::path out() const { return dir.path() / "out"; }
    fs::path Fixture(const std::string& name) const {
        const fs::path copy = dir.path() / name;
        if (!fs::exists(copy))
            fs::copy_file(fs::path(PAGECAST_FIXTURES) / name, copy);
        return copy;
    }
    std::vector<std::string> Command(const fs::path& source, const char* pdf,
                                     const char* pictures) const {
        return {program().string(), source.string(), out().string(), pdf, pictures, "72"};
    }
    // Runs to the end and checks that LibreOffice, which may still be writing its profile after
    // the conversion, ends by itself, and never held the caller's output open.
    ProgramRun Convert(const fs::path& source, const char* pdf = "1", const char* pictures = "1",
                       const ProgramEnvironment& environment = {}) {
        ChildProgram child(Command(source, pdf, pictures), environment);
        const pid_t pid = child.pid();
        ProgramRun run = child.Wait();
        EXPECT_FALSE(child.TimedOut());
        EXPECT_TRUE(WaitFor([&] { return OfficeProcessesOf(pid).empty(); }, 30s))
            << "LibreOffice did not end after the conversion";
        EXPECT_FALSE(run.outputHeldOpen) << "LibreOffice kept the caller's output open";
        return run;
    }

    ScopedTempDir dir;
};

struct Document {
    const char* name;
    const char* stem;
    int pages;
    bool landscape;
};

void PrintTo(const Document& document, std::ostream* os) {
    *os << document.name;
}

class EveryKindTest : public LibreOfficeTest, public ::testing::WithParamInterface<Document> {};

TEST_P(EveryKindTest, ConvertsToPdfAndOnePicturePerPage) {
    const Document& document = GetParam();
    const fs::path source = Fixture(document.name);
    const std::string before = ReadFile(source.string());

    const ProgramRun run = Convert(source);
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_EQ(run.standardOutput, "");

    std::vector<std::string> expected = {std::string(document.stem) + ".pdf"};
    for (int page = 1; page <= document.pages; ++page)
        expected.push_back("_00" + std::to_string(page) + ".jpg");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FileNames(out()), expected);
    const JpegInfo first = ReadJpegInfo(ReadFile((out() / "_001.jpg").string()));
    ASSERT_TRUE(first.valid);
    EXPECT_EQ(first.width > first.height, document.landscape);
    EXPECT_EQ(ReadFile(source.string()), before) << "the source is never written";
    EXPECT_TRUE(fs::is_empty(bin() / "Temp"));
}

INSTANTIATE_TEST_SUITE_P(LibreOffice, EveryKindTest,
                         ::testing::Values(Document{"report.docx", "report", 3, false},
                                           Document{"report.doc", "report", 3, false},
                                           Document{"workbook.xlsx", "workbook", 2, false},
                                           Document{"workbook.xls", "workbook", 2, false},
                                           Document{"slides.pptx", "slides", 3, true},
                                           Document{"slides.ppt", "slides", 3, true}),
                         [](const auto& instance) {
                             std::string name = instance.param.name;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

TEST_F(LibreOfficeTest, PicturesOnlyLeaveNoPdfAnywhere) {
    const ProgramRun run = Convert(Fixture("report.docx"), "0", "1");
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_EQ(FileNames(out()), (std::vector<std::string>{"_001.jpg", "_002.jpg", "_003.jpg"}));
    EXPECT_TRUE(fs::is_empty(bin() / "Temp")) << "the intermediate PDF is deleted";
}

TEST_F(LibreOfficeTest, DocumentsThatAreNotWhatTheySayFail) {
    const std::string docx = ReadFile(Fixture("report.docx").string());
    WriteFile((dir.path() / "noise.docx").string(), std::string(3000, '\x7f') + "random bytes");
    WriteFile((dir.path() / "cut.docx").string(), docx.substr(0, docx.size() / 2));
    WriteFile((dir.path() / "noise.xlsx").string(), "a,b,c\n1,2,3\n");
    WriteFile((dir.path() / "noise.pptx").string(), "plain text, not a presentation");
    for (const char* name : {"noise.docx", "cut.docx", "noise.xlsx", "noise.pptx"}) {
        const ProgramRun run = Convert(dir.path() / name);
        EXPECT_EQ(run.exitCode, 255) << name;
    }
    EXPECT_TRUE(fs::is_empty(out()));
}

TEST_F(LibreOfficeTest, APasswordProtectedDocumentFailsInsteadOfAskingForThePassword) {
    // Nobody is asked: the conversion ends, and nothing is written.
    const ProgramRun run = Convert(Fixture("protected.docx"));
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_TRUE(fs::is_empty(out()));
}

TEST_F(LibreOfficeTest, WithoutTheOfficeModuleOfficeKindsFailAndPdfsStillConvert) {
    fs::remove(bin() / "pagecast-office.so");
    EXPECT_EQ(Convert(Fixture("report.docx")).exitCode, 255);
    WriteFile((dir.path() / "one.pdf").string(), MakeTestPdf(1));
    EXPECT_EQ(Convert(dir.path() / "one.pdf").exitCode, 0);
    EXPECT_EQ(FileNames(out()), (std::vector<std::string>{"_001.jpg"}));
}

TEST_F(LibreOfficeTest, LibreOfficeKilledDuringTheConversionEndsTheJob) {
    // Killed once connected, while the document is being loaded or written: frozen first, so
    // that the conversion cannot have ended before the kill.
    const auto child = StartFrozenMidConversion(Command(Fixture("report.docx"), "1", "1"),
                                                {{}, {{"PAGECAST_TRACE", "1"}}});
    ASSERT_TRUE(child) << "no run was caught in the middle of its conversion";
    for (pid_t pid : OfficeProcessesOf(child->pid()))
        ::kill(pid, SIGKILL);
    const ProgramRun run = child->Wait(120s);
    EXPECT_FALSE(child->TimedOut()) << "nothing hangs";
    EXPECT_EQ(run.exitCode, 255) << "signal " << run.signal << ": " << run.standardError;
    EXPECT_NE(run.standardError.find("pagecast: LibreOffice was ended by signal 9 (Killed)\n"),
              std::string::npos)
        << run.standardError;
}

TEST_F(LibreOfficeTest, PagecastKilledLeavesNoLibreOffice) {
    // Killed while its LibreOffice, frozen, still works on the document: only pagecast and its
    // keeper can end that LibreOffice.
    for (const int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(signal);
        const auto child = StartFrozenMidConversion(Command(Fixture("report.docx"), "1", "1"), {});
        ASSERT_TRUE(child) << "no run was caught in the middle of its conversion";
        const pid_t pid = child->pid();
        child->Kill(signal);
        EXPECT_EQ(child->Wait().signal, signal) << "the signal ended pagecast";
        EXPECT_TRUE(WaitFor([&] { return OfficeProcessesOf(pid).empty(); }, 30s));
    }
}

TEST_F(LibreOfficeTest, TwoConversionsAtOnceBothSucceed) {
    const fs::path second = dir.path() / "out2";
    fs::create_directories(second);
    ChildProgram a(Command(Fixture("report.docx"), "1", "1"), {});
    ChildProgram b(
        {program().string(), Fixture("slides.pptx").string(), second.string(), "1", "1", "72"}, {});
    EXPECT_EQ(a.Wait().exitCode, 0);
    EXPECT_EQ(b.Wait().exitCode, 0);
    EXPECT_EQ(FileNames(out()).size(), 4u);
    EXPECT_EQ(FileNames(second).size(), 4u);
}

TEST_F(LibreOfficeTest, RunsOfOneDocumentIntoOneFolderAllSucceed) {
    // Each run renames its PDF over the one before while the others render theirs: each renders
    // the file it was given, and none is refused it.
    for (int round = 0; round < 2; ++round) {
        std::vector<std::unique_ptr<ChildProgram>> runs;
        for (int run = 0; run < 4; ++run)
            runs.push_back(
                std::make_unique<ChildProgram>(Command(Fixture("report.docx"), "1", "1"),
                                               ProgramEnvironment{{}, {{"PAGECAST_TRACE", "1"}}}));
        for (auto& run : runs) {
            const ProgramRun ended = run->Wait();
            EXPECT_EQ(ended.exitCode, 0) << ended.standardError;
        }
    }
    EXPECT_EQ(FileNames(out()),
              (std::vector<std::string>{"_001.jpg", "_002.jpg", "_003.jpg", "report.pdf"}));
}

TEST_F(LibreOfficeTest, ABrandNewProfileStartsAsFastAsAWarmOne) {
    const fs::path cache = dir.path() / "cache";
    const ProgramEnvironment environment{
        {}, {{"XDG_CACHE_HOME", cache.string()}, {"PAGECAST_TRACE", "1"}}};
    const fs::path user = cache / "pagecast" / "profile-0" / "user";
    const fs::path selfTests = user / "GraphicsRenderTests.log";
    // The next conversion takes profile-0 again only once its keeper has let it go; before, it
    // would take a new profile-1.
    const auto profile0Free = [&] {
        const platform::UniqueFd lock(
            ::open((cache / "pagecast" / "profile-0.lock").c_str(), O_RDWR | O_CLOEXEC));
        return WaitFor([&] { return ::flock(lock.get(), LOCK_EX | LOCK_NB) == 0; }, 30s);
    };
    const auto convertOnProfile0 = [&] {
        EXPECT_TRUE(profile0Free());
        return Convert(Fixture("report.docx"), "1", "0", environment).exitCode;
    };
    const ProgramRun first = Convert(Fixture("report.docx"), "1", "0", environment);
    EXPECT_EQ(first.exitCode, 0) << first.standardError;
    EXPECT_EQ(first.standardError.find("LibreOffice ended with exit status 81"), std::string::npos)
        << "no restart: " << first.standardError;
    EXPECT_FALSE(fs::exists(selfTests)) << "not even the first start runs the graphics self-tests";
    EXPECT_NE(ReadFile((user / "registrymodifications.xcu").string()).find("ooSetupLastVersion"),
              std::string::npos);

    // A profile that lost the record (made by an older version, say) gets it over UNO: the
    // self-tests run once more, then no more.
    ASSERT_TRUE(profile0Free()) << "its LibreOffice has finished writing it";
    std::string settings = ReadFile((user / "registrymodifications.xcu").string());
    const std::size_t record = settings.find("<item oor:path=\"/org.openoffice.Setup/Product\">");
    ASSERT_NE(record, std::string::npos);
    settings.erase(record, settings.find("</item>", record) + 7 - record);
    WriteFile((user / "registrymodifications.xcu").string(), settings);
    EXPECT_EQ(convertOnProfile0(), 0);
    ASSERT_TRUE(fs::exists(selfTests));
    const auto selfTestsRun = fs::last_write_time(selfTests);
    EXPECT_EQ(convertOnProfile0(), 0);
    EXPECT_EQ(fs::last_write_time(selfTests), selfTestsRun) << "the self-tests ran again";
}

TEST_F(LibreOfficeTest, AProfileStaysHeldUntilItsLibreOfficeHasEnded) {
    // After the conversion LibreOffice may still be writing its profile: whenever the profile's
    // lock is free, no LibreOffice of that conversion runs any more, and its settings are whole.
    const fs::path cache = dir.path() / "cache";
    const ProgramEnvironment environment{{}, {{"XDG_CACHE_HOME", cache.string()}}};
    for (const char* document : {"report.docx", "workbook.xlsx", "slides.pptx"}) {
        SCOPED_TRACE(document);
        ChildProgram child(Command(Fixture(document), "1", "0"), environment);
        const pid_t pid = child.pid();
        ASSERT_EQ(child.Wait().exitCode, 0);
        const platform::UniqueFd lock(
            ::open((cache / "pagecast" / "profile-0.lock").c_str(), O_RDWR | O_CLOEXEC));
        ASSERT_GE(lock.get(), 0);
        ASSERT_TRUE(WaitFor([&] { return ::flock(lock.get(), LOCK_EX | LOCK_NB) == 0; }, 30s));
        EXPECT_TRUE(OfficeProcessesOf(pid).empty());
        const std::string settings = ReadFile(
            (cache / "pagecast" / "profile-0" / "user" / "registrymodifications.xcu").string());
        EXPECT_NE(settings.find("</oor:items>"), std::string::npos) << "written whole";
    }
}

// Whether the process is stopped by a signal: a process that ended before the stop reached it is
// gone or a zombie.
bool IsStopped(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t end = text.rfind(')');
    return end != std::string::npos && end + 2 < text.size() &&
           (text[end + 2] == 'T' || text[end + 2] == 't');
}

TEST_F(LibreOfficeTest, ALibreOfficeThatHangsWhileEndingHoldsItsProfileUntilItIsKilled) {
    const fs::path cache = dir.path() / "cache";
    // A file where the temporary folder should be: nobody, root included, makes a temporary
    // profile in it.
    const fs::path temp = dir.path() / "tmp";
    WriteFile(temp.string(), "");
    // A LibreOffice that has agreed to end is killed when it has not ended within 3 s here.
    const ProgramEnvironment environment{{},
                                         {{"XDG_CACHE_HOME", cache.string()},
                                          {"TMPDIR", temp.string()},
                                          {"PAGECAST_OFFICE_ENDING_GRACE", "3"}}};
    ASSERT_EQ(Convert(Fixture("report.docx"), "1", "0", environment).exitCode, 0);
    // The other profiles are busy, and no temporary one can be made: a conversion can only
    // have profile-0.
    std::list<platform::UniqueFd> others;
    for (int slot = 1; slot < platform::office::PersistentProfileCount(); ++slot) {
        const fs::path lock = cache / "pagecast" / ("profile-" + std::to_string(slot) + ".lock");
        others.emplace_back(::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        ASSERT_EQ(::flock(others.back().get(), LOCK_EX | LOCK_NB), 0);
    }
    const platform::UniqueFd lock(
        ::open((cache / "pagecast" / "profile-0.lock").c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_GE(lock.get(), 0);

    // LibreOffice is stopped as soon as its profile is marked as ending, that is once it has
    // agreed to end: it then hangs while ending. It may end before the stop reaches it (a slow
    // test process, a sanitizer's); that run is no case of a hang, and is made again.
    const auto ending = [&] {
        char mark[7] = {};
        return ::pread(lock.get(), mark, 6, 0) == 6 && std::string(mark) == "ending";
    };
    pid_t pagecast = 0;
    bool hangs = false;
    for (int attempt = 0; attempt < 20 && !hangs; ++attempt) {
        ChildProgram first(Command(Fixture("report.docx"), "1", "0"), environment);
        pagecast = first.pid();
        std::vector<pid_t> office;
        ASSERT_TRUE(WaitFor(
            [&] {
                office = OfficeProcessesOf(pagecast);
                return !office.empty();
            },
            60s));
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (!ending() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        ASSERT_TRUE(ending()) << "the profile was never marked as ending";
        for (pid_t pid : office)
            ::kill(pid, SIGSTOP);
        hangs = WaitFor([&] { return std::all_of(office.begin(), office.end(), IsStopped); }, 5s);
        if (!hangs) {
            for (pid_t pid : office)
                ::kill(pid, SIGCONT);
            ASSERT_EQ(first.Wait().exitCode, 0);
            // Its keeper lets the profile go once LibreOffice has ended.
            ASSERT_TRUE(WaitFor([&] { return ::flock(lock.get(), LOCK_SH | LOCK_NB) == 0; }, 60s));
            ::flock(lock.get(), LOCK_UN);
            continue;
        }
        EXPECT_EQ(first.Wait().exitCode, 0) << "pagecast does not wait for it";
    }
    ASSERT_TRUE(hangs) << "LibreOffice always ended before it could be stopped";
    EXPECT_EQ(::flock(lock.get(), LOCK_EX | LOCK_NB), -1) << "the profile stays held meanwhile";
    EXPECT_FALSE(OfficeProcessesOf(pagecast).empty()) << "it still hangs after pagecast has exited";

    // The next conversion waits for the profile, which is freed once the hanging LibreOffice is
    // killed at the end of its time to end, and converts on it.
    const auto started = std::chrono::steady_clock::now();
    const ProgramRun next = Convert(Fixture("report.docx"), "1", "0", environment);
    EXPECT_EQ(next.exitCode, 0) << next.standardError;
    EXPECT_GE(std::chrono::steady_clock::now() - started, 2s) << "it waited for the profile";
    EXPECT_TRUE(OfficeProcessesOf(pagecast).empty()) << "the hanging LibreOffice was killed";
}

TEST_F(LibreOfficeTest, BusyProfilesGiveWayToATemporaryOneThatIsRemoved) {
    // Every persistent profile is held, as by other conversions running.
    const fs::path cache = dir.path() / "cache";
    const fs::path temp = dir.path() / "tmp";
    fs::create_directories(cache / "pagecast");
    fs::create_directories(temp);
    std::vector<int> locks;
    for (int slot = 0; slot < platform::office::PersistentProfileCount(); ++slot) {
        const fs::path lock = cache / "pagecast" / ("profile-" + std::to_string(slot) + ".lock");
        const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        locks.push_back(fd);
    }
    const ProgramEnvironment environment{
        {}, {{"XDG_CACHE_HOME", cache.string()}, {"TMPDIR", temp.string()}}};
    EXPECT_EQ(Convert(Fixture("report.docx"), "1", "0", environment).exitCode, 0);
    EXPECT_EQ(FileNames(out()), (std::vector<std::string>{"report.pdf"}));
    EXPECT_TRUE(fs::is_empty(temp)) << "the temporary profile is removed";
    EXPECT_FALSE(fs::exists(cache / "pagecast" / "profile-0"));
    for (int fd : locks)
        ::close(fd);
}

} // namespace
