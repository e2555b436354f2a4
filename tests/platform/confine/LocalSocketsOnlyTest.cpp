// SPDX-License-Identifier: AGPL-3.0-or-later
// A process under the socket filter makes UNIX sockets and no other, and no io_uring.
#include "platform/confine/LocalSocketsOnly.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What the call gives in a child process under the filter: 0 for a socket made, else its errno.
int InFilteredChild(int (*call)()) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (!platform::AllowOnlyLocalSockets())
            ::_exit(255);
        ::_exit(call());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int SocketOf(int family, int type) {
    const int fd = ::socket(family, type, 0);
    return fd >= 0 ? 0 : errno;
}

TEST(LocalSocketsOnlyTest, OnlyUnixSocketsAreMade) {
    EXPECT_EQ(InFilteredChild([] { return SocketOf(AF_UNIX, SOCK_STREAM); }), 0);
    EXPECT_EQ(InFilteredChild([] {
                  int pair[2];
                  return ::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) == 0 ? 0 : errno;
              }),
              0);
    EXPECT_EQ(InFilteredChild([] { return SocketOf(AF_INET, SOCK_STREAM); }), EAFNOSUPPORT);
    EXPECT_EQ(InFilteredChild([] { return SocketOf(AF_INET6, SOCK_DGRAM); }), EAFNOSUPPORT);
    EXPECT_EQ(InFilteredChild([] { return SocketOf(AF_NETLINK, SOCK_RAW); }), EAFNOSUPPORT);
    EXPECT_EQ(InFilteredChild([] { return SocketOf(AF_PACKET, SOCK_RAW); }), EAFNOSUPPORT);
    // io_uring could make a socket without the call.
    EXPECT_EQ(
        InFilteredChild([] { return ::syscall(SYS_io_uring_setup, 1, nullptr) < 0 ? errno : 0; }),
        ENOSYS);
}

} // namespace
