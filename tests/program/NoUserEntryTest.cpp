// SPDX-License-Identifier: AGPL-3.0-or-later
// The built program run by a user without a passwd entry, as containers run programs under a
// bare uid: it converts as any user does, LibreOffice's control pipes are that user's alone while
// it runs (in its profile, never in /tmp), and nothing of LibreOffice's is left in /tmp.
#include "TestAccount.h"
#include "platform/libreoffice/OfficeProgram.h"

#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The sockets in the folder, or beneath it, that the user owns.
std::vector<std::string> SocketsOf(uid_t uid, const fs::path& folder = "/tmp",
                                   bool beneath = false) {
    std::vector<std::string> sockets;
    std::error_code error;
    const auto look = [&](const fs::path& path) {
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == uid)
            sockets.push_back(path.filename().string() + " mode " +
                              std::to_string(st.st_mode & 0777));
    };
    if (beneath) {
        // Other tests' folders come and go beneath it as it is read.
        for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
             entry.increment(error))
            look(entry->path());
    } else {
        for (const auto& entry : fs::directory_iterator(folder, error))
            look(entry.path());
    }
    return sockets;
}

class NoUserEntryTest : public OfficeProgramTest {};

TEST_F(NoUserEntryTest, ConvertsWithPrivateControlPipesAndLeavesNothingInTmp) {
    const uid_t uid = UidWithoutEntry();
    if (::geteuid() != 0 || uid == 0 || ::access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "running as a user without a passwd entry needs root and setpriv";
    const fs::path home = dir.path() / "home";
    fs::create_directories(home);
    for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
        ASSERT_EQ(::lchown(entry.path().c_str(), uid, uid), 0);
    ASSERT_EQ(::chown(dir.path().c_str(), uid, uid), 0);

    std::vector<std::string> command = {"/usr/bin/setpriv", "--reuid=" + std::to_string(uid),
                                        "--regid=" + std::to_string(uid), "--clear-groups"};
    std::vector<std::string> reach = command;
    reach.insert(reach.end(), {"/usr/bin/test", "-x", program().string()});
    if (RunProgram(reach).exitCode != 0)
        GTEST_SKIP() << "uid " << uid << " cannot reach " << program()
                     << ": a folder above it is closed to others";
    for (const std::string& argument : Command(Fixture("report.docx"), "1", "1"))
        command.push_back(argument);
    ChildProgram child(command, Environment({{"HOME", home.string()}, {"PAGECAST_TRACE", "1"}}));
    const pid_t pid = child.pid();
    // While LibreOffice runs, every socket of the user's is the user's alone, and none is in /tmp.
    std::set<std::string> seen, shared;
    const auto look = [&] {
        // Its profiles are where the caches of the test's users are, or temporary ones.
        for (const char* variable : {"XDG_CACHE_HOME", "TMPDIR"}) {
            if (const char* folder = std::getenv(variable))
                for (const std::string& socket : SocketsOf(uid, folder, true))
                    seen.insert(socket);
        }
        for (const std::string& socket : SocketsOf(uid, home, true))
            seen.insert(socket);
        for (const std::string& socket : SocketsOf(uid))
            shared.insert(socket);
    };
    WaitFor(
        [&] {
            look();
            return ConnectedToOffice(pid) || ::kill(pid, 0) != 0;
        },
        120s);
    look();
    const ProgramRun run = child.Wait();
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_EQ(FileNames(out()),
              (std::vector<std::string>{"_001.jpg", "_002.jpg", "_003.jpg", "report.pdf"}));
    EXPECT_FALSE(seen.empty()) << "LibreOffice's pipe was never seen";
    EXPECT_TRUE(shared.empty()) << ::testing::PrintToString(shared);
    for (const std::string& socket : seen) {
        EXPECT_TRUE(socket.starts_with("OSL_PIPE_" + std::to_string(uid) + "_")) << socket;
        EXPECT_TRUE(socket.ends_with(" mode 448")) << socket; // 0700
    }
    EXPECT_TRUE(
        WaitFor([&] { return OfficeProcessesOf(pid).empty() && SocketsOf(uid).empty(); }, 30s))
        << "left in /tmp: " << ::testing::PrintToString(SocketsOf(uid));
}

} // namespace
