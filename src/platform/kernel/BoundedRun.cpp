// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/kernel/BoundedRun.h"

#include "platform/kernel/Trace.h"
#include "platform/kernel/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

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

// What the child is made with, released whatever happens.
class SpawnPlan {
public:
    SpawnPlan() {
        m_actionsMade = ::posix_spawn_file_actions_init(&m_actions) == 0;
        m_attributesMade = ::posix_spawnattr_init(&m_attributes) == 0;
    }
    ~SpawnPlan() {
        if (m_actionsMade)
            ::posix_spawn_file_actions_destroy(&m_actions);
        if (m_attributesMade)
            ::posix_spawnattr_destroy(&m_attributes);
    }
    SpawnPlan(const SpawnPlan&) = delete;
    SpawnPlan& operator=(const SpawnPlan&) = delete;

    // The descriptors at 3, 4, ... and nothing above them; signals as a new program expects them.
    bool Prepare(const std::vector<int>& descriptors) {
        if (!m_actionsMade || !m_attributesMade)
            return false;
        const int first = 3;
        const int beyond = first + static_cast<int>(descriptors.size());
        for (std::size_t i = 0; i < descriptors.size(); ++i) {
            // Copied above every place first, so that no move overwrites one not yet moved; the
            // copies close at the exec.
            m_copies.emplace_back(::fcntl(descriptors[i], F_DUPFD_CLOEXEC, beyond));
            if (m_copies.back().get() < 0 ||
                ::posix_spawn_file_actions_adddup2(&m_actions, m_copies.back().get(),
                                                   first + static_cast<int>(i)) != 0)
                return false;
        }
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        return ::posix_spawn_file_actions_addclosefrom_np(&m_actions, beyond) == 0 &&
               ::posix_spawnattr_setsigmask(&m_attributes, &none) == 0 &&
               ::posix_spawnattr_setsigdefault(&m_attributes, &all) == 0 &&
               ::posix_spawnattr_setflags(&m_attributes,
                                          POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
    }

    // The child, or -1, traced. The C library makes it with a copy of the calling thread alone
    // that only moves the descriptors and signals before it starts the program.
    pid_t Spawn(const std::vector<std::string>& arguments) const {
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        pid_t child = -1;
        const int error =
            ::posix_spawn(&child, argv[0], &m_actions, &m_attributes, argv.data(), environ);
        if (error == 0)
            return child;
        Trace("%s cannot be started: %s", argv[0], std::strerror(error));
        return -1;
    }

private:
    posix_spawn_file_actions_t m_actions{};
    posix_spawnattr_t m_attributes{};
    bool m_actionsMade = false;
    bool m_attributesMade = false;
    std::vector<UniqueFd> m_copies;
};

} // namespace

BoundedOutcome RunBoundedProgram(const std::vector<std::string>& arguments,
                                 const std::vector<int>& descriptors,
                                 std::chrono::milliseconds limit) {
    if (arguments.empty())
        return BoundedOutcome::Failed;
    SpawnPlan plan;
    if (!plan.Prepare(descriptors))
        return BoundedOutcome::Failed;
    const pid_t child = plan.Spawn(arguments);
    if (child < 0)
        return BoundedOutcome::Failed;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Woken the moment the child ends: a check usually takes milliseconds, and whoever waits
    // for it (the first picture of a long document, say) should not wait for a polling step.
    const UniqueFd ended(static_cast<int>(::syscall(SYS_pidfd_open, child, 0)));
    std::chrono::milliseconds pause(1);
    for (;;) {
        const int code = WaitFor(child, limit.count() == 0 ? 0 : WNOHANG);
        if (code >= 0)
            return code == 0 ? BoundedOutcome::Done : BoundedOutcome::Failed;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            ::kill(child, SIGKILL);
            WaitFor(child, 0);
            return BoundedOutcome::TimedOut;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now) +
                          std::chrono::milliseconds(1);
        if (ended.get() >= 0) {
            pollfd childEnd{ended.get(), POLLIN, 0};
            ::poll(&childEnd, 1, static_cast<int>(std::min<long long>(left.count(), INT_MAX)));
        } else {
            // A kernel without process descriptors: look often at first, then less.
            std::this_thread::sleep_for(std::min(pause, left));
            pause = std::min(pause * 2, std::chrono::milliseconds(50));
        }
    }
}

} // namespace platform
