// SPDX-License-Identifier: AGPL-3.0-or-later
// LibreOffice's pipes' folder, on real sockets and files: what it takes for a pipe to be trusted,
// and that it is reached whatever the length of its path.
#include "platform/libreoffice/process/ControlPipe.h"

#include "ScopedTempDir.h"
#include "TestAccount.h"

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::office::ControlPipeFolder;

namespace {

const std::string kPipe = "pagecast-1-2-3";

// The full file name of a pipe of this user: for uid 1000, kPipe becomes
// "OSL_PIPE_1000_pagecast-1-2-3".
std::string Ours(const std::string& name) {
    return "OSL_PIPE_" + std::to_string(::geteuid()) + "_" + name;
}

// A listening socket bound in the folder, as LibreOffice makes its pipes, through the held folder.
class BoundSocket {
public:
    // The path goes through the descriptor of the held folder, so its length does not depend on
    // the folder's: "/proc/self/fd/5/OSL_PIPE_1000_pagecast-1-2-3" has 44 characters, where the
    // real path would not fit.
    BoundSocket(const ControlPipeFolder& pipes, const std::string& name, mode_t mode)
        : m_fd(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        const std::string path = "/proc/self/fd/" + std::to_string(pipes.fd()) + "/" + name;
        // The address starts zeroed and the copy stops one byte short, which leaves the path
        // terminated.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ::listen(m_fd, 1);
        // The umask takes bits from the mode bind gives the socket's file, so the exact mode is
        // set afterwards.
        EXPECT_EQ(::fchmodat(pipes.fd(), name.c_str(), mode, 0), 0);
    }
    // Closing a bound socket leaves its file in the folder; the next case relies on Make() to
    // clear it.
    ~BoundSocket() { ::close(m_fd); }
    // A copy would close the same descriptor twice.
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;

private:
    int m_fd;
};

TEST(ControlPipeTest, OnlyTheControlPipeAskedForOursAloneIsTrusted) {
    ScopedTempDir dir;
    // Longer than a socket's address can hold.
    const fs::path folder = dir.path() / std::string(120, 'p') / "pipe";
    fs::create_directories(folder);
    // A leftover for the first Make() to remove: the case "nothing yet" expects an empty folder.
    std::ofstream(folder / "left-by-a-killed-office") << "x";
    struct Case {
        const char* what;
        // The sockets go into the caller's vector because they must outlive this call: a trusted
        // pipe is connected to later, which needs its listener still open.
        std::function<void(const ControlPipeFolder&, std::vector<std::unique_ptr<BoundSocket>>&)>
            make;
        bool anything;
        bool trusted;
        const char* wrong; // part of why not, empty when nothing is wrong
    };
    const Case cases[] = {
        {"nothing yet", [](auto&, auto&) {}, false, false, ""},
        {"the single-instance pipe alone",
         [](auto& pipes, auto& made) {
             // Another pipe of ours counts as something present, yet is neither the control pipe
             // nor a fault.
             made.push_back(
                 std::make_unique<BoundSocket>(pipes, Ours("SingleOfficeIPC_0123abcd"), 0700));
         },
         true, false, ""},
        {"the control pipe, ours, 0700",
         [](auto& pipes, auto& made) {
             made.push_back(std::make_unique<BoundSocket>(pipes, Ours(kPipe), 0700));
         },
         true, true, ""},
        {"the control pipe open to the group",
         [](auto& pipes, auto& made) {
             made.push_back(std::make_unique<BoundSocket>(pipes, Ours(kPipe), 0770));
         },
         true, false, "mode 770"},
        {"a pipe without the uid: LibreOffice could not name its user",
         [](auto& pipes, auto& made) {
             // The mode is wide open too, but the reason expected is the name.
             made.push_back(std::make_unique<BoundSocket>(pipes, "OSL_PIPE_" + kPipe, 0777));
         },
         true, false, "did not ask for"},
        {"a plain file at the control pipe's name",
         [](auto& pipes, auto&) {
             ::close(::openat(pipes.fd(), Ours(kPipe).c_str(), O_CREAT | O_WRONLY, 0600));
         },
         true, false, "not a socket"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ControlPipeFolder pipes;
        // Made anew for each case, so that none sees the pipes of the one before.
        ASSERT_TRUE(pipes.Make(folder.string())) << "made anew";
        struct stat st;
        ASSERT_EQ(::fstat(pipes.fd(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        std::vector<std::unique_ptr<BoundSocket>> made;
        c.make(pipes, made);
        const ControlPipeFolder::Contents contents = pipes.Look(kPipe);
        EXPECT_EQ(contents.anything, c.anything);
        EXPECT_EQ(contents.controlPipe, c.trusted);
        // Every string contains the empty one, so a search could not show that nothing is wrong;
        // that case is compared exactly.
        if (*c.wrong == '\0')
            EXPECT_EQ(contents.wrong, "");
        else
            EXPECT_NE(contents.wrong.find(c.wrong), std::string::npos) << contents.wrong;
        if (c.trusted) {
            // Reached through the held folder, however long its path.
            sockaddr_un address{};
            // The connection succeeds though nobody accepts it: the listener's queue has room for
            // one.
            ASSERT_TRUE(pipes.AddressOf(kPipe, address));
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
                << std::strerror(errno);
            ::close(fd);
        }
    }
}

TEST(ControlPipeTest, AFolderOthersMayEnterOrAnotherAccountsIsNotHeld) {
    ScopedTempDir dir;
    const fs::path open = dir.path() / "open";
    fs::create_directory(open);
    fs::permissions(open, fs::perms::all);
    ControlPipeFolder pipes;
    EXPECT_FALSE(pipes.Hold(open.string()));
    EXPECT_FALSE(pipes.Hold((dir.path() / "missing").string()));
    const fs::path link = dir.path() / "link";
    fs::create_directory(dir.path() / "target");
    // The target is ours with mode 0700, so the link is the one thing left to refuse.
    fs::permissions(dir.path() / "target", fs::perms::owner_all);
    fs::create_directory_symlink(dir.path() / "target", link);
    EXPECT_FALSE(pipes.Hold(link.string())) << "never through a link";

    // The checks above need no second account and have already run when this skips the rest.
    const TestAccount other;
    if (!other.whyNot().empty())
        GTEST_SKIP() << other.whyNot();
    const fs::path theirs = dir.path() / "theirs";
    fs::create_directory(theirs);
    // Closed to everyone but its owner, so that the folder is refused for whose it is and not for
    // its mode.
    fs::permissions(theirs, fs::perms::owner_all);
    ASSERT_EQ(::chown(theirs.c_str(), other.uid(), other.gid()), 0);
    EXPECT_FALSE(pipes.Hold(theirs.string()));
}

} // namespace
