// SPDX-License-Identifier: AGPL-3.0-or-later
// A LibreOffice that stops answering, dies or cannot start on its profile, and a pagecast that
// is ended by a signal: the conversion ends, and nothing is left running or lying about.
#include "PathText.h"
#include "platform/libreoffice/OfficeProgram.h"
#include "platform/libreoffice/profile/PersistentProfiles.h"

#include "ZipText.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class FaultyOfficeTest : public OfficeProgramTest {};

TEST_F(FaultyOfficeTest, AStoppedLibreOfficeIsKilledAtTheTimeLimitAndTheConversionFails) {
    const fs::path source = Fixture("report.docx");
    // A warm profile, so that LibreOffice is well within the limit when it is connected, even on
    // a busy machine.
    ASSERT_EQ(Convert(source).exitCode, 0);
    fs::remove(out() / "report.pdf");
    const auto environment =
        Environment({{"PAGECAST_OFFICE_TIMEOUT", "20"}, {"PAGECAST_TRACE", "1"}});
    // Stopped as soon as it runs, before the connection; and once connected, mid-conversion.
    const std::pair<const char*, std::function<bool(pid_t)>> moments[] = {
        {"before the connection", [](pid_t pid) { return !OfficeProcessesOf(pid).empty(); }},
        {"once connected", [](pid_t pid) { return ConnectedToOffice(pid); }},
    };
    for (const auto& [when, reached] : moments) {
        SCOPED_TRACE(when);
        ChildProgram child(Command(source), environment);
        const pid_t pid = child.pid();
        ASSERT_TRUE(WaitFor([&] { return reached(pid); }, 120s));
        for (pid_t office : OfficeProcessesOf(pid))
            ::kill(office, SIGSTOP);
        const ProgramRun run = child.Wait(120s);
        EXPECT_FALSE(child.TimedOut()) << "the limit ends the wait";
        EXPECT_EQ(run.exitCode, 255) << "signal " << run.signal;
        EXPECT_TRUE(OfficeProcessesOf(pid).empty()) << "the stopped LibreOffice is killed";
        EXPECT_NE(run.standardError.find("pagecast: LibreOffice did not end within the office "
                                         "time limit of 20 s: killed"),
                  std::string::npos)
            << run.standardError;
    }
    EXPECT_TRUE(fs::is_empty(out()));
}

TEST_F(FaultyOfficeTest, ADocumentBuiltToHoldLibreOfficeIsEndedAtTheTimeLimit) {
    // Tables nested a thousand deep in a document of a few kilobytes: LibreOffice lays them out
    // for many minutes.
    std::string nested;
    for (int depth = 0; depth < 1000; ++depth)
        nested += "<w:tbl><w:tr><w:tc>";
    nested += "<w:p/>";
    for (int depth = 0; depth < 1000; ++depth)
        nested += "</w:tc></w:tr></w:tbl><w:p/>";
    const fs::path source = dir.path() / "nested.docx";
    ASSERT_TRUE(CopyPackageReplacing(Fixture("report.docx").string(), source.string(), "<w:body>",
                                     "<w:body>" + nested));
    ChildProgram child(Command(source), Environment({{"PAGECAST_OFFICE_TIMEOUT", "20"}}));
    const pid_t pid = child.pid();
    const ProgramRun run = child.Wait(300s);
    EXPECT_FALSE(child.TimedOut()) << "the limit ends the conversion";
    EXPECT_EQ(run.exitCode, 255) << "signal " << run.signal;
    EXPECT_TRUE(OfficeProcessesOf(pid).empty()) << "no LibreOffice is left";
    EXPECT_TRUE(fs::is_empty(out()));
}

TEST_F(FaultyOfficeTest, NoTimeLimitWhenItIsZero) {
    // A limit of 0 never fires: the conversion simply runs. That 0 reads as no limit rather than
    // as the default is TimeLimitTest's.
    const ProgramRun run =
        Run(Command(Fixture("report.docx")), Environment({{"PAGECAST_OFFICE_TIMEOUT", "0"}}));
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
}

} // namespace

namespace {

// The control pipes of a pagecast process's LibreOffices, in /tmp (where none may be) and in the
// folders of their profiles, persistent and temporary.
std::vector<fs::path> ControlPipesOf(pid_t pagecast, const std::vector<fs::path>& profiles) {
    std::vector<fs::path> pipes;
    const std::string name = "_pagecast-" + std::to_string(pagecast) + "-";
    std::error_code error;
    std::vector<fs::path> folders = profiles;
    folders.emplace_back("/tmp");
    for (const fs::path& folder : folders) {
        for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
             entry.increment(error)) {
            const std::string file = entry->path().filename().string();
            if (file.rfind("OSL_PIPE_", 0) == 0 && file.find(name) != std::string::npos)
                pipes.push_back(entry->path());
            if (folder == "/tmp")
                entry.disable_recursion_pending();
        }
    }
    return pipes;
}

TEST_F(FaultyOfficeTest, TheControlPipeAndThePdfArePrivateWhateverTheUmask) {
    ChildProgram child({"/bin/sh", "-c", "umask 000 && exec \"$0\" \"$@\"", program().string(),
                        Fixture("report.docx").string(), out().string(), "1", "0", "72"},
                       Environment());
    const pid_t pid = child.pid();
    ASSERT_TRUE(WaitFor([&] { return ConnectedToOffice(pid); }, 120s));
    const auto pipes = ControlPipesOf(pid, {profiles(), temp()});
    ASSERT_EQ(pipes.size(), 1u);
    struct stat st;
    ASSERT_EQ(::lstat(pipes[0].c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u) << "nobody else may connect";
    EXPECT_EQ(child.Wait().exitCode, 0);
    EXPECT_TRUE(WaitFor([&] { return OfficeProcessesOf(pid).empty(); }, 30s))
        << "LibreOffice, which finishes its profile after pagecast, ended";
    ASSERT_EQ(::stat((out() / "report.pdf").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the PDF is the user's alone";
}

} // namespace

namespace {

// What a folder tree holds, owners and sizes and times included, to tell that nothing changed.
std::vector<std::string> TreeListing(const fs::path& root) {
    std::vector<std::string> listing;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        struct stat st;
        ::lstat(entry.path().c_str(), &st);
        listing.push_back(entry.path().string() + " " + std::to_string(st.st_uid) + " " +
                          std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) +
                          "." + std::to_string(st.st_mtim.tv_nsec));
    }
    std::sort(listing.begin(), listing.end());
    return listing;
}

struct ProfileDamage {
    const char* what;
    bool needsRoot;
    // Damages profile-0 of a warm cache; returns what must be left exactly as it is.
    std::function<fs::path(const fs::path& profile, const fs::path& elsewhere)> damage;
};

TEST_F(FaultyOfficeTest, AProfileThatCannotBeUsedIsRebuiltOrPassedOverAndTheConversionSucceeds) {
    const fs::path source = Fixture("report.docx");
    ASSERT_EQ(Convert(source).exitCode, 0); // a warm profile-0 in the test's cache
    const ProfileDamage damages[] = {
        {"backend files cut to nothing, as by a power loss", false,
         [](const fs::path& profile, const fs::path&) {
             for (const auto& entry : fs::recursive_directory_iterator(profile)) {
                 if (entry.path().filename() == "backenddb.xml")
                     fs::resize_file(entry.path(), 0);
             }
             return fs::path();
         }},
        {"a link to another folder in its place", false,
         [](const fs::path& profile, const fs::path& elsewhere) {
             fs::rename(profile, elsewhere / "moved-profile");
             fs::create_directory_symlink(elsewhere / "moved-profile", profile);
             return elsewhere / "moved-profile";
         }},
        {"owned by another user", true,
         [](const fs::path& profile, const fs::path&) {
             for (const auto& entry : fs::recursive_directory_iterator(profile))
                 EXPECT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0);
             EXPECT_EQ(::chown(profile.c_str(), 65534, 65534), 0);
             return profile;
         }},
    };
    std::string notRun;
    for (const ProfileDamage& damage : damages) {
        SCOPED_TRACE(damage.what);
        if (damage.needsRoot && ::geteuid() != 0) {
            notRun += std::string(" ") + damage.what + ";";
            continue;
        }
        ScopedTempDir caseDir;
        const fs::path cache = caseDir.path() / "cache";
        fs::copy(this->cache(), cache, fs::copy_options::recursive);
        const fs::path profile = cache / "pagecast" / "profile-0";
        const fs::path untouched = damage.damage(profile, caseDir.path());
        const auto before = untouched.empty() ? std::vector<std::string>{} : TreeListing(untouched);

        fs::remove_all(out());
        fs::create_directory(out());
        const ProgramRun run =
            Run(Command(source),
                {{}, {{"XDG_CACHE_HOME", cache.string()}, {"TMPDIR", temp().string()}}});
        EXPECT_EQ(run.exitCode, 0) << "the conversion succeeds on its first try";
        EXPECT_TRUE(fs::exists(out() / "report.pdf"));
        if (!untouched.empty()) {
            EXPECT_EQ(TreeListing(untouched), before) << "left exactly as it was";
        }
    }
    if (!notRun.empty())
        GTEST_SKIP() << "only root can give files away; not run:" << notRun;
}

} // namespace

namespace {

TEST_F(FaultyOfficeTest, WhatAnExportEndedMidwayLeftInAnyFreeProfileGoesWithTheNextRun) {
    ASSERT_EQ(Convert(Fixture("report.docx")).exitCode, 0);
    // That run's LibreOffice finishes on its own after it, holding its profile until it has ended
    // (its keeper then ends too); a profile still held is no free one, and keeps what is left in
    // it.
    const std::string profileUrls = FileUrl(profiles()) + "/profile-";
    ASSERT_TRUE(WaitFor(
        [&] {
            return ProcessesWithCommandLine(profileUrls).empty() &&
                   ProcessesWithCommandLine(program().string()).empty();
        },
        30s));
    // A LibreOffice killed while writing its PDF leaves the PDF, its lock file, the temporary
    // file it writes first and the copy of the document: in the profile the next run takes, and
    // in another one that it does not take.
    std::vector<fs::path> left;
    for (const char* name : {"profile-0", "profile-1"}) {
        const fs::path profile = profiles() / name;
        fs::create_directories(profile / "files" / "in" / "0");
        for (const fs::path& path :
             {profile / "export-1.pdf", profile / ".~lock.export-1.pdf#",
              profile / "lu12345abcd.tmp", profile / "files" / "in" / "report.docx",
              profile / "files" / "in" / "0" / "report.docx"}) {
            WriteFile(path.string(), "");
            left.push_back(path);
        }
    }
    ASSERT_EQ(Convert(Fixture("report.docx")).exitCode, 0);
    for (const fs::path& path : left)
        EXPECT_FALSE(fs::exists(path)) << path << " was left";
    EXPECT_FALSE(fs::exists(profiles() / "profile-1" / "files" / "in" / "0"));
}

// Every persistent profile held, as by other conversions running: a temporary profile is made.

class AllProfilesBusyTest : public OfficeProgramTest {
protected:
    void SetUp() override {
        OfficeProgramTest::SetUp();
        fs::create_directories(profiles());
        for (int slot = 0; slot < platform::office::PersistentProfileCount(); ++slot) {
            const fs::path lock = profiles() / ("profile-" + std::to_string(slot) + ".lock");
            const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
            m_locks.push_back(fd);
        }
    }
    void TearDown() override {
        for (int fd : m_locks)
            ::close(fd);
    }
    std::vector<std::string> TemporaryProfiles() const {
        std::vector<std::string> found;
        for (const auto& name : FileNames(temp())) {
            if (name.rfind("pagecast-profile-", 0) == 0)
                found.push_back(name);
        }
        return found;
    }

private:
    std::vector<int> m_locks;
};

TEST_F(AllProfilesBusyTest, TerminationSignalsEndLibreOfficeAndRemoveWhatTheJobReserved) {
    const fs::path source = Fixture("report.docx");
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        // Pictures only: the job has reserved an intermediate PDF in its Temp folder.
        const auto child = StartFrozenMidConversion(Command(source, "0", "1"), Environment());
        ASSERT_TRUE(child) << "no run was caught in the middle of its conversion";
        const pid_t pid = child->pid();
        ASSERT_EQ(TemporaryProfiles().size(), 1u);
        child->Kill(signal);
        const ProgramRun run = child->Wait(120s);
        EXPECT_EQ(run.signal, signal) << "the signal still ends pagecast";
        EXPECT_TRUE(OfficeProcessesOf(pid).empty());
        EXPECT_TRUE(fs::is_empty(bin() / "Temp")) << "no intermediate PDF is left";
        EXPECT_TRUE(TemporaryProfiles().empty()) << "the temporary profile is removed";
        EXPECT_TRUE(ControlPipesOf(pid, {profiles(), temp()}).empty()) << "nor is a control pipe";
    }
}

TEST_F(AllProfilesBusyTest, WhatAKilledRunLeftIsClearedAtTheNextStart) {
    const fs::path source = Fixture("report.docx");
    const auto child = StartFrozenMidConversion(Command(source), Environment());
    ASSERT_TRUE(child) << "no run was caught in the middle of its conversion";
    const pid_t killed = child->pid();
    // Killed together with the process that keeps its LibreOffice, as when a whole process tree
    // is ended (a container stopped, say): LibreOffice dies with them, and nobody tidies up.
    const std::vector<pid_t> keepers = ChildrenOf(killed);
    ASSERT_FALSE(keepers.empty());
    for (pid_t keeper : keepers)
        ::kill(keeper, SIGKILL);
    child->Kill(SIGKILL);
    EXPECT_EQ(child->Wait(120s).signal, SIGKILL);
    ASSERT_TRUE(WaitFor([&] { return OfficeProcessesOf(killed).empty(); }, 60s));
    EXPECT_EQ(TemporaryProfiles().size(), 1u) << "nobody could remove it";
    EXPECT_EQ(ControlPipesOf(killed, {profiles(), temp()}).size(), 1u)
        << "in its temporary profile";

    EXPECT_EQ(Run(Command(source), Environment()).exitCode, 0);
    EXPECT_TRUE(TemporaryProfiles().empty());
    EXPECT_TRUE(ControlPipesOf(killed, {profiles(), temp()}).empty());
}

TEST_F(AllProfilesBusyTest, AKilledRunsLibreOfficeIsEndedAndTidiedByItsKeeper) {
    const fs::path source = Fixture("report.docx");
    const auto child = StartFrozenMidConversion(Command(source), Environment());
    ASSERT_TRUE(child) << "no run was caught in the middle of its conversion";
    const pid_t killed = child->pid();
    child->Kill(SIGKILL);
    EXPECT_EQ(child->Wait(120s).signal, SIGKILL);
    EXPECT_TRUE(WaitFor([&] { return OfficeProcessesOf(killed).empty(); }, 30s));
    EXPECT_TRUE(WaitFor([&] { return ControlPipesOf(killed, {profiles(), temp()}).empty(); }, 30s));
}

} // namespace
