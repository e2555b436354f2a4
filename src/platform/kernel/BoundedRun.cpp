// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/kernel/BoundedRun.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <fstream>
#include <optional>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace platform {
namespace {

// Bytes this process has mapped, which the child starts with; none where the process may not
// read it (a confined one may read its own entries of /proc, never its child's).
std::optional<std::size_t> MappedBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    if (!(statm >> pages) || pages == 0)
        return std::nullopt;
    return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

[[noreturn]] void RunChild(const std::function<bool()>& work, std::optional<std::size_t> mapped,
                           std::size_t memory, pid_t parent) {
    // Nobody waits for the answer once the caller is gone.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit(1);
    // A cap below what is mapped already would fail the work's first mapping: where the size is
    // unknown, the time limit alone holds.
    if (mapped) {
        const rlim_t cap = *mapped + memory;
        const rlimit limit{cap, cap};
        ::setrlimit(RLIMIT_AS, &limit);
    }
    bool done = false;
    try {
        done = work();
    } catch (...) {
        done = false;
    }
    // No exit handlers and no flushing of what the parent's buffers held at the fork.
    ::_exit(done ? 0 : 1);
}

int WaitFor(pid_t child, int options) {
    int status = 0;
    pid_t got;
    do
        got = ::waitpid(child, &status, options);
    while (got < 0 && errno == EINTR);
    if (got == 0)
        return -1;
    return got < 0 ? 1 : WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

} // namespace

BoundedOutcome RunBounded(const std::function<bool()>& work, std::chrono::milliseconds limit,
                          std::size_t memory) {
    if (kBoundedWorkRunsInProcess) {
        try {
            return work() ? BoundedOutcome::Done : BoundedOutcome::Failed;
        } catch (...) {
            return BoundedOutcome::Failed;
        }
    }
    // Measured here, before the fork: the caller may read its own entries where the child may not.
    const std::optional<std::size_t> mapped = MappedBytes();
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0)
        return BoundedOutcome::Failed;
    if (child == 0)
        RunChild(work, mapped, memory, parent);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Woken the moment the child ends: a check usually takes milliseconds, and whoever waits
    // for it (the first picture of a long document, say) should not wait for a polling step.
    const int ended = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    std::chrono::milliseconds pause(1);
    for (;;) {
        const int code = WaitFor(child, limit.count() == 0 ? 0 : WNOHANG);
        if (code >= 0) {
            if (ended >= 0)
                ::close(ended);
            return code == 0 ? BoundedOutcome::Done : BoundedOutcome::Failed;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            ::kill(child, SIGKILL);
            WaitFor(child, 0);
            if (ended >= 0)
                ::close(ended);
            return BoundedOutcome::TimedOut;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now) +
                          std::chrono::milliseconds(1);
        if (ended >= 0) {
            pollfd childEnd{ended, POLLIN, 0};
            ::poll(&childEnd, 1, static_cast<int>(std::min<long long>(left.count(), INT_MAX)));
        } else {
            // A kernel without process descriptors: look often at first, then less.
            std::this_thread::sleep_for(std::min(pause, left));
            pause = std::min(pause * 2, std::chrono::milliseconds(50));
        }
    }
}

} // namespace platform
