// SPDX-License-Identifier: AGPL-3.0-or-later
// The built program under a careless umask and among other users: what it makes is the user's
// alone, the PDF never lands in a file already at its name, a temporary folder that is not wholly
// the user's is passed over, and what killed runs left is cleared by the next run while what live
// runs use is not.
#include "TestAccount.h"
#include "platform/libreoffice/OfficeProgram.h"

#include <csignal>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// The program started under umask 000, as a careless caller might start it.
std::vector<std::string> UnderUmask000(const std::vector<std::string>& command) {
    std::vector<std::string> shell = {"/bin/sh", "-c", "umask 000 && exec \"$0\" \"$@\""};
    shell.insert(shell.end(), command.begin(), command.end());
    return shell;
}

std::string UserFolderName() {
    return "user-" + std::to_string(::geteuid());
}

// The entries of a folder whose names start with the text.
std::vector<std::string> NamesStartingWith(const fs::path& folder, const std::string& start) {
    std::vector<std::string> names;
    if (!fs::is_directory(folder))
        return names;
    for (const std::string& name : FileNames(folder)) {
        if (name.starts_with(start))
            names.push_back(name);
    }
    return names;
}

class PrivateFilesTest : public OfficeProgramTest {
protected:
    fs::path Pdf(const std::string& name, int pages) const {
        const fs::path path = dir.path() / name;
        if (!fs::exists(path))
            WriteFile(path.string(), MakeTestPdf(pages));
        return path;
    }
    // A PDF to pictures, wanted at `dpi`, with the system's temporary folder at `tmp`.
    ProgramRun RenderPdf(const fs::path& pdf, const fs::path& tmp, const char* dpi = "20") {
        return RunProgram({program().string(), pdf.string(), out().string(), "0", "1", dpi},
                          {{}, {{"TMPDIR", tmp.string()}, {"PAGECAST_TRACE", "1"}}});
    }
    fs::path UserTemp() const { return temp() / UserFolderName(); }
};

TEST_F(PrivateFilesTest, EverythingMadeIsTheUsersAloneWhateverTheUmask) {
    // Temp once made open to everybody is closed; made now, it is private from the start.
    fs::create_directories(bin() / "Temp");
    fs::permissions(bin() / "Temp", fs::perms::all);
    const ProgramRun office =
        Run(UnderUmask000(Command(Fixture("report.docx"), "1", "1")), Environment());
    ASSERT_EQ(office.exitCode, 0) << office.standardError;
    EXPECT_EQ(ModeOf(bin() / "Temp"), 0700u);
    EXPECT_EQ(ModeOf(UserTemp()), 0700u);
    ASSERT_EQ(FileNames(out()),
              (std::vector<std::string>{"_001.jpg", "_002.jpg", "_003.jpg", "report.pdf"}));
    for (const std::string& name : FileNames(out()))
        EXPECT_EQ(ModeOf(out() / name), 0600u) << name;

    fs::remove_all(bin() / "Temp");
    const ProgramRun pdf = Run(UnderUmask000({program().string(), Pdf("two.pdf", 2).string(),
                                              out().string(), "0", "1", "20"}),
                               Environment());
    ASSERT_EQ(pdf.exitCode, 0) << pdf.standardError;
    EXPECT_EQ(ModeOf(bin() / "Temp"), 0700u);
    EXPECT_EQ(ModeOf(out() / "_001.jpg"), 0600u);
}

TEST_F(PrivateFilesTest, ThePdfNeverLandsInAFileAlreadyAtItsName) {
    // A hard link at the PDF's name, to a file that is somebody else's business.
    const fs::path victim = dir.path() / "victim.txt";
    WriteFile(victim.string(), "not to be overwritten\n");
    fs::create_hard_link(victim, out() / "report.pdf");
    const ProgramRun run = Convert(Fixture("report.docx"));
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_TRUE(ReadFile(victim.string()) == "not to be overwritten\n") << "written into";
    EXPECT_TRUE(ReadFile((out() / "report.pdf").string()).starts_with("%PDF"));
    EXPECT_EQ(fs::hard_link_count(out() / "report.pdf"), 1u);
    EXPECT_EQ(FileNames(out()), std::vector<std::string>{"report.pdf"}) << "nothing half-written";
}

TEST_F(PrivateFilesTest, ATemporaryFolderNotWhollyTheUsersIsPassedOverForAPrivateOne) {
    const TestAccount other;
    if (!other.whyNot().empty())
        GTEST_SKIP() << "a folder of another account's: " << other.whyNot();
    struct Case {
        const char* what;
        std::function<void(const fs::path& usual)> make;
    };
    const Case cases[] = {
        {"another user's",
         [&](const fs::path& usual) {
             fs::create_directory(usual);
             fs::permissions(usual, fs::perms::owner_all);
             ASSERT_EQ(::chown(usual.c_str(), other.uid(), other.gid()), 0);
         }},
        {"open to everybody",
         [](const fs::path& usual) {
             fs::create_directory(usual);
             fs::permissions(usual, fs::perms::all);
         }},
        {"a link to a folder of ours",
         [this](const fs::path& usual) {
             fs::create_directory(dir.path() / "elsewhere");
             fs::permissions(dir.path() / "elsewhere", fs::perms::owner_all);
             fs::create_directory_symlink(dir.path() / "elsewhere", usual);
         }},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path tmp = temp() / ("case-" + std::to_string(++number));
        fs::create_directories(tmp);
        c.make(tmp / UserFolderName());
        for (int run = 1; run <= 2; ++run) {
            const ProgramRun done = RenderPdf(Pdf("one.pdf", 1), tmp);
            ASSERT_EQ(done.exitCode, 0) << done.standardError;
            EXPECT_NE(done.standardError.find("is not ours alone"), std::string::npos)
                << done.standardError;
            // One private stand-in, made by the first run and found again by the second.
            const auto standIns = NamesStartingWith(tmp, UserFolderName() + ".");
            ASSERT_EQ(standIns.size(), 1u) << run;
            EXPECT_EQ(ModeOf(tmp / standIns[0]), 0700u);
            EXPECT_TRUE(fs::is_directory(fs::symlink_status(tmp / standIns[0])));
        }
    }
}

TEST_F(PrivateFilesTest, WhatAKilledRunLeftIsClearedByTheNextAndWhatALiveRunUsesIsNot) {
    // Rendering an office document large: its intermediate PDF in Temp and its render folder
    // exist as long as the rendering lasts.
    ChildProgram slow(
        {program().string(), Fixture("report.docx").string(), out().string(), "0", "1", "1024"},
        Environment());
    const pid_t pid = slow.pid();
    const auto renderFolderMarked = [&] {
        for (const std::string& name : NamesStartingWith(UserTemp(), "render-")) {
            if (name.ends_with(".lock"))
                return true;
        }
        return false;
    };
    ASSERT_TRUE(WaitFor(renderFolderMarked, 180s)) << "the slow run never started rendering";
    // Held there, however loaded the machine, until it is killed.
    slow.Kill(SIGSTOP);
    const auto intermediate = FileNames(bin() / "Temp");
    const auto rendering = FileNames(UserTemp());
    ASSERT_FALSE(intermediate.empty());

    // A run beside it leaves what the live run uses alone.
    const ProgramRun beside = RenderPdf(Pdf("one.pdf", 1), temp());
    EXPECT_EQ(beside.exitCode, 0) << beside.standardError;
    EXPECT_EQ(FileNames(bin() / "Temp"), intermediate);
    for (const std::string& name : rendering)
        EXPECT_TRUE(fs::exists(UserTemp() / name)) << name;

    slow.Kill(SIGKILL);
    slow.Wait();
    ASSERT_TRUE(WaitFor([&] { return OfficeProcessesOf(pid).empty(); }, 30s));
    ASSERT_FALSE(NamesStartingWith(UserTemp(), "render-").empty()) << "the killed run left none";

    const ProgramRun next = RenderPdf(Pdf("one.pdf", 1), temp());
    EXPECT_EQ(next.exitCode, 0) << next.standardError;
    EXPECT_TRUE(FileNames(bin() / "Temp").empty());
    EXPECT_TRUE(FileNames(UserTemp()).empty());
}

} // namespace
