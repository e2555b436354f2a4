// SPDX-License-Identifier: AGPL-3.0-or-later
#include "RunProgram.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <iterator>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Starts a program with posix_spawn, collects its output on a thread while the caller waits for
// its end, and offers helpers that search /proc and poll a condition. The ChildProgram constructor
// opens two pipes and spawns; Wait runs Drain beside a polling wait4 and tells it through an
// atomic flag that the child has been reaped. The destructor kills and reaps a child that was not
// waited for, then closes the pipes. Wait is meant for one call per object, as it clears the pid
// and reads the pipes out.
extern char** environ;

namespace {

std::vector<std::string> Environment(const ProgramEnvironment& environment) {
    std::vector<std::string> kept;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool drop = false;
        for (const auto& unset : environment.unset)
            drop = drop || name == unset;
        // A name about to be set is dropped as well, or the child would receive it twice. A name
        // in both lists ends up set, because the additions come last.
        for (const auto& [setName, value] : environment.set)
            drop = drop || name == setName;
        if (!drop)
            kept.push_back(text);
    }
    for (const auto& [name, value] : environment.set)
        kept.push_back(name + "=" + value);
    return kept;
}

// Reads both pipes until they are closed, so that neither can fill up and block the child. Once
// the child has ended, a pipe still open after a grace period is held by something it left
// behind: reading stops and the run says so.
void Drain(int outFd, int errFd, ProgramRun& run, const std::atomic<bool>& ended) {
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {&run.standardOutput, &run.standardError};
    int open = 2;
    char buffer[4096];
    std::chrono::steady_clock::time_point giveUp = std::chrono::steady_clock::time_point::max();
    while (open > 0) {
        // The largest time point stands for "not started": the first round that sees the child
        // ended starts the two seconds of grace, and later rounds leave the limit alone.
        if (ended && giveUp == std::chrono::steady_clock::time_point::max())
            giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        if (std::chrono::steady_clock::now() > giveUp) {
            run.outputHeldOpen = true;
            break;
        }
        // The 50 ms limit brings the loop back to check `ended` and the grace period even when no
        // output arrives.
        if (::poll(fds, 2, 50) < 0)
            break;
        for (int i = 0; i < 2; ++i) {
            // A closed pipe reports POLLHUP though only POLLIN was asked for, so any event leads
            // to a read. What is still buffered comes out first, then a read of 0 bytes marks the
            // end.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof(buffer));
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                // poll skips a negative descriptor. The real one stays open in ChildProgram, whose
                // destructor closes it.
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

} // namespace

ChildProgram::ChildProgram(const std::vector<std::string>& arguments,
                           const ProgramEnvironment& environment) {
    int out[2], err[2];
    // Close-on-exec keeps these descriptors out of other programs started meanwhile, which would
    // hold the pipes open. The copies made by dup2 do not carry the flag, so the child keeps just
    // its 1 and 2.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    if (!environment.workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, environment.workingFolder.c_str());

    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // `env` points into these strings, so they have to live until posix_spawn returns.
    std::vector<std::string> envText = Environment(environment);
    std::vector<char*> env;
    for (auto& entry : envText)
        env.push_back(entry.data());
    env.push_back(nullptr);

    // The program is given by its path, as PATH is not searched. A failure comes back as the
    // return value.
    const int spawned = ::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), env.data());
    // The parent's write ends go as soon as the child has its own; with one left open here, Drain
    // would never see the end of the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    m_out = out[0];
    m_err = err[0];
    // The destructor does not run for an object whose constructor throws, so the read ends are
    // closed by hand.
    if (spawned != 0) {
        ::close(m_out);
        ::close(m_err);
        throw std::runtime_error("cannot start " + arguments[0]);
    }
}

ChildProgram::~ChildProgram() {
    // Wait sets the pid to -1 once the child is reaped, so that a number the system has since
    // given to another process is not signalled.
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    if (m_out >= 0)
        ::close(m_out);
    if (m_err >= 0)
        ::close(m_err);
}

void ChildProgram::Kill(int signal) {
    if (m_pid > 0)
        ::kill(m_pid, signal);
}

ProgramRun ChildProgram::Wait(std::chrono::seconds limit) {
    ProgramRun run;
    std::atomic<bool> ended{false};
    std::thread drain([&] { Drain(m_out, m_err, run, ended); });
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    rusage usage{};
    // With WNOHANG a 0 means that the child still runs. wait4 is used because it also fills in the
    // resource usage.
    while (::wait4(m_pid, &status, WNOHANG, &usage) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            m_timedOut = true;
            ::kill(m_pid, SIGKILL);
            ::wait4(m_pid, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    m_pid = -1;
    // This has to come before the join: it starts Drain's grace period, without which the join
    // would last as long as any leftover process holds a pipe.
    ended = true;
    drain.join();
    // A program that exits with 3 gives exitCode 3 and signal 0; one ended by SIGKILL gives -1 and
    // 9.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    run.largestResidentKilobytes = usage.ru_maxrss;
    return run;
}

ProgramRun RunProgram(const std::vector<std::string>& arguments,
                      const ProgramEnvironment& environment) {
    ChildProgram child(arguments, environment);
    return child.Wait();
}

namespace {

// A file of a process's /proc folder, read with plain calls: a process that ends meanwhile fails
// the read (ESRCH), which a stream buffer would throw. Empty when it cannot be read.
std::string ProcessFile(const char* pid, const char* name) {
    std::string content;
    const int fd = ::open((std::string("/proc/") + pid + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return content;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        content.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return content;
}

// The processes, other than the test itself, of which the test holds.
std::vector<pid_t> ProcessesWhere(const std::function<bool(const char* pid)>& test) {
    std::vector<pid_t> found;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr)
        return found;
    while (const dirent* entry = ::readdir(proc)) {
        // Names that are not numbers, such as "self" or "meminfo", turn into 0 and are passed
        // over.
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid > 0 && pid != ::getpid() && test(entry->d_name))
            found.push_back(pid);
    }
    ::closedir(proc);
    return found;
}

} // namespace

std::vector<pid_t> ProcessesWithCommandLine(const std::string& text) {
    return ProcessesWhere([&](const char* pid) {
        std::string commandLine = ProcessFile(pid, "cmdline");
        // The kernel separates the arguments with zero bytes. As spaces, they let a text that
        // spans several arguments match, such as "sleep 60".
        std::replace(commandLine.begin(), commandLine.end(), '\0', ' ');
        return commandLine.find(text) != std::string::npos;
    });
}

std::vector<pid_t> ChildrenOf(pid_t parent) {
    return ProcessesWhere([&](const char* pid) {
        // "pid (name) state ppid ...": the name may hold anything, so the fields after its last
        // parenthesis are read.
        const std::string stat = ProcessFile(pid, "stat");
        // For "42 (a) b) S 7 ..." the last parenthesis is the one before S, so the state is S and
        // the parent 7.
        const std::size_t name = stat.rfind(')');
        char state = 0;
        int ppid = 0;
        return name != std::string::npos &&
               std::sscanf(stat.c_str() + name + 1, " %c %d", &state, &ppid) == 2 && ppid == parent;
    });
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tried before the clock is looked at, so it runs at least once even with a
    // limit of zero.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}
