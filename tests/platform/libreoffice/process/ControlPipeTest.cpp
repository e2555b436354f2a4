// SPDX-License-Identifier: AGPL-3.0-or-later
// The check that LibreOffice's control pipe is ours alone, on real sockets and files.
#include "platform/libreoffice/process/ControlPipe.h"

#include "ScopedTempDir.h"
#include "TestAccount.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A listening socket bound at the path, as LibreOffice makes its pipe.
class BoundSocket {
public:
    explicit BoundSocket(const fs::path& path) : m_fd(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The structure starts zeroed and the last byte is never copied into, so the path stays
        // terminated; one too long for the field would be cut.
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ::listen(m_fd, 1);
    }
    // Closing leaves the socket's file in place; it goes with the temporary folder.
    ~BoundSocket() { ::close(m_fd); }
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;

private:
    int m_fd;
};

TEST(ControlPipeTest, OnlyASocketOfOursThatNobodyElseMayConnectToPasses) {
    ScopedTempDir dir;
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        const char* reason; // empty when it passes
    };
    // Keeps every socket open until the test ends. They are held by pointer because a BoundSocket
    // can be neither copied nor moved.
    std::vector<std::unique_ptr<BoundSocket>> sockets;
    // Gives back a maker for one table row. The mode is captured by value, as it is gone when the
    // maker runs, and is set after the bind because the umask shapes the mode a new socket file
    // gets.
    const auto socketWithMode = [&sockets](mode_t mode) {
        return [&sockets, mode](const fs::path& path) {
            sockets.push_back(std::make_unique<BoundSocket>(path));
            ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        };
    };
    std::vector<Case> cases = {
        {"ours, 0700", socketWithMode(0700), ""},
        {"ours, open to everybody", socketWithMode(0777), "others may connect to it (mode 777)"},
        {"ours, open to the group", socketWithMode(0770), "others may connect to it (mode 770)"},
        {"a plain file", [](const fs::path& path) { std::ofstream(path.string()) << "x"; },
         "it is not a socket"},
        {"a link to a socket of ours",
         [&](const fs::path& path) {
             // The target has the mode that passes in the first row, so only the link can be the
             // reason for refusal: the check must look at the name itself and not follow it.
             socketWithMode(0700)(dir.path() / "target");
             fs::create_symlink(dir.path() / "target", path);
         },
         "it is not a socket"},
        {"missing", [](const fs::path&) {}, "No such file or directory"},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh name for each row, pipe-1 onwards, since bind and create_symlink both fail on a
        // name that exists.
        const fs::path path = dir.path() / ("pipe-" + std::to_string(++number));
        c.make(path);
        const std::string why = platform::office::WhyControlPipeNotPrivate(path.string());
        // A pass must give exactly the empty string, while a refusal need only contain the reason,
        // leaving the rest of the message free.
        if (*c.reason == '\0')
            EXPECT_EQ(why, "");
        else
            EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}

TEST(ControlPipeTest, AnotherAccountsSocketDoesNotPass) {
    const TestAccount other;
    if (!other.whyNot().empty())
        GTEST_SKIP() << other.whyNot();
    ScopedTempDir dir;
    const fs::path path = dir.path() / "pipe";
    BoundSocket socket(path);
    // Mode 0700 passes for a socket of ours, so after the change of owner the account is all that
    // differs. The message must name that owner by number.
    ASSERT_EQ(::chmod(path.c_str(), 0700), 0);
    ASSERT_EQ(::chown(path.c_str(), other.uid(), other.gid()), 0);
    const std::string why = platform::office::WhyControlPipeNotPrivate(path.string());
    EXPECT_NE(why.find("belongs to user " + std::to_string(other.uid())), std::string::npos) << why;
}

} // namespace
