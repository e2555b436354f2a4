#include "platform/libreoffice/process/OfficeKeeper.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform::office {
namespace {

constexpr int kControlFd = 3;
constexpr int kKeptFd = 4;
// Without a pidfd the keeper looks at LibreOffice this often.
constexpr int kPollMilliseconds = 20;

long long NowMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void RemoveOurSocket(const char* path) {
    struct stat st;
    if (path != nullptr && ::lstat(path, &st) == 0 && S_ISSOCK(st.st_mode) &&
        st.st_uid == ::geteuid())
        ::unlink(path);
}

// The keeper ends as LibreOffice ended, so that the program reads LibreOffice's status.
[[noreturn]] void EndAs(int status) {
    if (WIFEXITED(status))
        ::_exit(WEXITSTATUS(status));
    const int signal = WIFSIGNALED(status) ? WTERMSIG(status) : SIGKILL;
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(signal, &fallback, nullptr);
    ::kill(::getpid(), signal);
    ::_exit(128 + signal);
}

// Only async-signal-safe calls: the program may have had other threads when it forked.
[[noreturn]] void RunKeeper(int control, int keptFd, const OfficeLaunch& launch,
                            const char* pipePath) {
    ::setsid();
    // The program blocks the termination signals in every thread; neither the keeper nor
    // LibreOffice does.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // LibreOffice first: it may need descriptors of the program's (its confinement's rules, the
    // standard error that traces go to) before it sheds them itself.
    const pid_t self = ::getpid();
    const pid_t office = ::fork();
    if (office < 0)
        ::_exit(127);
    if (office == 0) {
        launch.exec(self, launch.context);
        ::_exit(127);
    }
    // Nothing of the program's stays open here: its output would be held open after it ended.
    const int null = ::open("/dev/null", O_RDWR);
    const int controlCopy = ::fcntl(control, F_DUPFD, 16);
    const int keptCopy = keptFd >= 0 ? ::fcntl(keptFd, F_DUPFD, 16) : -1;
    if (null < 0 || controlCopy < 0 || (keptFd >= 0 && keptCopy < 0)) {
        ::kill(office, SIGKILL);
        ::_exit(127);
    }
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::dup2(controlCopy, kControlFd);
    if (keptCopy >= 0)
        ::dup2(keptCopy, kKeptFd);
    ::syscall(SYS_close_range, static_cast<unsigned>(keptCopy >= 0 ? kKeptFd + 1 : kKeptFd), ~0U,
              0U);
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, office, 0U));
    int controlFd = kControlFd;
    long long deadline = -1; // once released: when LibreOffice is killed if it still runs
    for (;;) {
        int status = 0;
        const pid_t reaped = ::waitpid(office, &status, WNOHANG);
        if (reaped == office) {
            RemoveOurSocket(pipePath);
            EndAs(status);
        }
        if (reaped < 0 && errno != EINTR)
            ::_exit(127);
        int timeout = -1;
        if (deadline >= 0) {
            const long long left = deadline - NowMilliseconds();
            if (left <= 0) {
                ::kill(office, SIGKILL);
                deadline = -1;
                continue;
            }
            timeout = static_cast<int>(left);
        }
        if (pidfd < 0)
            timeout = timeout < 0 || timeout > kPollMilliseconds ? kPollMilliseconds : timeout;
        pollfd watched[2];
        nfds_t count = 0;
        if (pidfd >= 0)
            watched[count++] = {pidfd, POLLIN, 0};
        const nfds_t controlIndex = count;
        if (controlFd >= 0)
            watched[count++] = {controlFd, POLLIN, 0};
        if (::poll(watched, count, timeout) <= 0)
            continue;
        if (controlFd >= 0 && watched[controlIndex].revents != 0) {
            std::int32_t grace = 0;
            const ssize_t got = ::recv(controlFd, &grace, sizeof grace, MSG_WAITALL);
            if (got < 0 && errno == EINTR)
                continue;
            if (got == static_cast<ssize_t>(sizeof grace))
                deadline = NowMilliseconds() + grace;
            else
                ::kill(office, SIGKILL); // the program has ended, or given LibreOffice up
            ::close(controlFd);
            controlFd = -1;
        }
    }
}

} // namespace

KeeperStart StartKeeper(const OfficeLaunch& launch, int keptFd, const char* pipePath) {
    int control[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, control) != 0)
        return {};
    const pid_t keeper = ::fork();
    if (keeper < 0) {
        ::close(control[0]);
        ::close(control[1]);
        return {};
    }
    if (keeper == 0) {
        ::close(control[1]);
        RunKeeper(control[0], keptFd, launch, pipePath);
    }
    ::close(control[0]);
    return {keeper, control[1]};
}

void ReleaseToKeeper(int control, std::chrono::milliseconds grace) {
    const auto milliseconds = static_cast<std::int32_t>(grace.count());
    while (::send(control, &milliseconds, sizeof milliseconds, MSG_NOSIGNAL) < 0 &&
           errno == EINTR) {
    }
    ::close(control);
}

} // namespace platform::office
