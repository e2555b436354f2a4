// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/confine/PrivateNetwork.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {
namespace {

// Gives a forked child its own user and network namespace. The constructor formats the identity
// maps while the ids are still the real ones, Enter unshares and writes them through this helper,
// and Possible tries the same unshare in a throwaway child.
bool WriteFile(const char* path, const char* text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const auto length = static_cast<ssize_t>(std::strlen(text));
    // The kernel takes an id map in a single write, so a short count is a failure and is not
    // continued.
    const bool written = ::write(fd, text, static_cast<size_t>(length)) == length;
    ::close(fd);
    return written;
}

} // namespace

PrivateNetwork::PrivateNetwork() {
    // Inside id, outside id, count: user 1000 gives "1000 1000 1".
    std::snprintf(m_uidMap, sizeof(m_uidMap), "%u %u 1\n", ::geteuid(), ::geteuid());
    std::snprintf(m_gidMap, sizeof(m_gidMap), "%u %u 1\n", ::getegid(), ::getegid());
}

// The "deny" must precede gid_map, which the kernel otherwise refuses to an unprivileged process.
bool PrivateNetwork::Enter() const {
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
        return false;
    // Unmapped, the process would be nobody and could create no file.
    if (!WriteFile("/proc/self/setgroups", "deny") || !WriteFile("/proc/self/uid_map", m_uidMap) ||
        !WriteFile("/proc/self/gid_map", m_gidMap))
        ::_exit(127);
    return true;
}

bool PrivateNetwork::Possible() {
    static bool possible = false;
    static std::once_flag tried;
    std::call_once(tried, [] {
        // A process with threads cannot enter a user namespace: a child of its own tries.
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(::unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0 ? 0 : 1);
        int status = 0;
        // A failed fork gives -1 and so false, which is then kept for the life of the process.
        possible = child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
                   WEXITSTATUS(status) == 0;
    });
    return possible;
}

} // namespace platform
