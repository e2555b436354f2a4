// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/keeper/OfficeKeeper.h"

#include "platform/libreoffice/keeper/DescriptorPassing.h"
#include "platform/libreoffice/keeper/InstancePipe.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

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

// What the keeper watches. Owned: `control` is the owner's connection. Kept: `listener` waits for
// an adopter until `idleUntil`. Ending: LibreOffice is killed at `killAt` if it still runs.
struct Keeping {
    pid_t office = -1;
    int lock = -1; // the profile's lock, which an adopter gets too
    int control = kControlFd;
    int gone = -1; // the connection of an owner that has ended or given LibreOffice up
    int listener = -1;
    long long idleUntil = -1;
    long long killAt = -1;
    long long grace = 0;
    KeeperOrder order; // the last keep order: the record and the listener's path
};

// No adopter can come any more: the listener goes, with its path when that is still our socket.
void StopListening(Keeping& keeping) {
    if (keeping.listener < 0)
        return;
    ::close(keeping.listener);
    keeping.listener = -1;
    keeping.idleUntil = -1;
    RemoveOurSocket(keeping.order.socketPath);
}

void EndWithin(Keeping& keeping, long long grace) {
    keeping.killAt = NowMilliseconds() + grace;
}

// An order of the owner, or its end.
void TakeOrder(Keeping& keeping) {
    KeeperOrder order;
    int fd = -1;
    const ssize_t got = ReceiveWithDescriptor(keeping.control, &order, sizeof order, &fd);
    if (got < 0 && errno == EINTR)
        return;
    if (got == static_cast<ssize_t>(sizeof order) && order.kind == KeeperOrder::End) {
        EndWithin(keeping, order.graceMilliseconds);
    } else if (got == static_cast<ssize_t>(sizeof order) && order.kind == KeeperOrder::Keep &&
               fd >= 0 && keeping.lock >= 0) {
        keeping.order = order;
        keeping.order.socketPath[sizeof order.socketPath - 1] = '\0';
        keeping.listener = std::exchange(fd, -1);
        keeping.grace = order.graceMilliseconds;
        keeping.idleUntil = NowMilliseconds() + order.idleMilliseconds;
    } else {
        ::kill(keeping.office, SIGKILL); // the owner has ended, or given LibreOffice up
        // Still open, so that an adopter that waits for LibreOffice's end learns it once it has
        // come, not as the order is read.
        keeping.gone = std::exchange(keeping.control, -1);
        if (fd >= 0)
            ::close(fd);
        return;
    }
    if (fd >= 0)
        ::close(fd);
    ::close(keeping.control);
    keeping.control = -1;
}

// A connection at the listener: a conversion of our user adopts LibreOffice, and owns it from
// here on. Nobody else can connect after it.
void TakeAdopter(Keeping& keeping) {
    const int adopter = ::accept4(keeping.listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (adopter < 0)
        return;
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(adopter, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
        peer.uid != ::geteuid()) {
        ::close(adopter);
        return;
    }
    StopListening(keeping);
    if (!SendWithDescriptor(adopter, &keeping.order.kept, sizeof keeping.order.kept,
                            keeping.lock)) {
        // Nobody owns it now, nor can: it ends as one that was never kept.
        ::close(adopter);
        ::kill(keeping.office, SIGKILL);
        return;
    }
    keeping.control = adopter;
}

// Idle for the whole keep time: LibreOffice is asked to end, and killed past the grace.
void EndIdle(Keeping& keeping) {
    StopListening(keeping);
    ::pwrite(keeping.lock, kEndingMark, sizeof kEndingMark - 1, 0);
    ::kill(keeping.office, SIGTERM);
    EndWithin(keeping, keeping.grace);
}

// LibreOffice first: it may need descriptors of the program's (its confinement's rules, the
// standard error that traces go to) before it sheds them itself.
pid_t StartOffice(const OfficeLaunch& launch) {
    const pid_t self = ::getpid();
    const pid_t office = ::fork();
    if (office < 0)
        ::_exit(127);
    if (office == 0) {
        launch.exec(self, launch.context);
        ::_exit(127);
    }
    return office;
}

// Nothing of the program's stays open here: its output would be held open after it ended. The
// control connection and the profile's lock move to their fixed numbers.
void ShedProgramDescriptors(int control, int keptFd, pid_t office) {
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
}

// LibreOffice has ended: its pipes go, its owner is told how it ended (an adopter cannot wait
// for it), and the keeper ends the same way.
[[noreturn]] void EndWithOffice(Keeping& keeping, int status, const char* pipePath,
                                std::time_t started) {
    StopListening(keeping);
    RemoveOurSocket(pipePath);
    // Ended by a signal (its idle time, a time limit, a doubt), LibreOffice leaves its
    // single-instance pipe behind.
    RemoveDeadInstancePipesSince(started);
    const std::int32_t told = status;
    for (const int owner : {keeping.control, keeping.gone}) {
        if (owner >= 0)
            ::send(owner, &told, sizeof told, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    EndAs(status);
}

// Milliseconds until the next deadline, -1 for none; without a pidfd LibreOffice's end is only
// seen by polling.
long long UntilNextDeadline(const Keeping& keeping, long long now, bool seesOfficeEnd) {
    long long timeout = -1;
    for (const long long at : {keeping.idleUntil, keeping.killAt}) {
        if (at >= 0 && (timeout < 0 || at - now < timeout))
            timeout = at - now;
    }
    if (!seesOfficeEnd)
        timeout = timeout < 0 || timeout > kPollMilliseconds ? kPollMilliseconds : timeout;
    return timeout;
}

// Waits for LibreOffice's end, an order, an adopter or the next deadline, and takes an order or
// an adopter that came.
void WaitForEvent(Keeping& keeping, int pidfd, long long timeout) {
    pollfd watched[3];
    nfds_t count = 0;
    if (pidfd >= 0)
        watched[count++] = {pidfd, POLLIN, 0};
    const nfds_t controlIndex = count;
    if (keeping.control >= 0)
        watched[count++] = {keeping.control, POLLIN, 0};
    const nfds_t listenerIndex = count;
    if (keeping.listener >= 0)
        watched[count++] = {keeping.listener, POLLIN, 0};
    if (::poll(watched, count, static_cast<int>(timeout)) <= 0)
        return;
    if (keeping.control >= 0 && watched[controlIndex].revents != 0)
        TakeOrder(keeping);
    else if (keeping.listener >= 0 && watched[listenerIndex].revents != 0)
        TakeAdopter(keeping);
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
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::time_t started = now.tv_sec;
    const pid_t office = StartOffice(launch);
    ShedProgramDescriptors(control, keptFd, office);
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, office, 0U));
    Keeping keeping;
    keeping.office = office;
    keeping.lock = keptFd >= 0 ? kKeptFd : -1;
    for (;;) {
        int status = 0;
        const pid_t reaped = ::waitpid(office, &status, WNOHANG);
        if (reaped == office)
            EndWithOffice(keeping, status, pipePath, started);
        if (reaped < 0 && errno != EINTR)
            ::_exit(127);
        const long long now = NowMilliseconds();
        if (keeping.idleUntil >= 0 && now >= keeping.idleUntil) {
            EndIdle(keeping);
            continue;
        }
        if (keeping.killAt >= 0 && now >= keeping.killAt) {
            ::kill(office, SIGKILL);
            keeping.killAt = -1;
            continue;
        }
        WaitForEvent(keeping, pidfd, UntilNextDeadline(keeping, now, pidfd >= 0));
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
    KeeperOrder order;
    order.kind = KeeperOrder::End;
    order.graceMilliseconds = grace.count();
    SendWithDescriptor(control, &order, sizeof order, -1);
    ::close(control);
}

bool KeepUnderKeeper(int control, std::chrono::seconds idle, std::chrono::milliseconds grace,
                     const KeptOfficeRecord& kept, const std::string& socketPath) {
    KeeperOrder order;
    order.kind = KeeperOrder::Keep;
    order.graceMilliseconds = grace.count();
    order.idleMilliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(idle).count();
    order.kept = kept;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    bool sent = false;
    if (socketPath.size() < sizeof address.sun_path &&
        socketPath.size() < sizeof order.socketPath) {
        socketPath.copy(address.sun_path, socketPath.size());
        socketPath.copy(order.socketPath, socketPath.size());
        // Bound and listening before the keeper has it: an adopter that comes first waits.
        const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        struct stat st;
        if (::lstat(socketPath.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
            ::unlink(socketPath.c_str());
        if (listener >= 0 &&
            ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(listener, 4) == 0)
            sent = SendWithDescriptor(control, &order, sizeof order, listener);
        if (listener >= 0)
            ::close(listener);
        if (!sent)
            RemoveOurSocket(socketPath.c_str());
    }
    ::close(control);
    return sent;
}

bool AdoptFromKeeper(const std::string& socketPath, Adoption& adoption) {
    sockaddr_un address{};
    if (socketPath.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    socketPath.copy(address.sun_path, socketPath.size());
    const int keeper = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (keeper < 0)
        return false;
    // A keeper that does not answer (stopped, say) is passed over.
    const timeval patience{5, 0};
    ::setsockopt(keeper, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    ucred peer{};
    socklen_t size = sizeof peer;
    KeptOfficeRecord kept;
    int lock = -1;
    const bool adopted =
        ::connect(keeper, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockopt(keeper, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
        peer.uid == ::geteuid() &&
        ReceiveWithDescriptor(keeper, &kept, sizeof kept, &lock) ==
            static_cast<ssize_t>(sizeof kept) &&
        lock >= 0;
    if (!adopted) {
        if (lock >= 0)
            ::close(lock);
        ::close(keeper);
        return false;
    }
    kept.pipeName[sizeof kept.pipeName - 1] = '\0';
    // From here on the keeper is waited for as long as it takes, as a child of ours would be.
    const timeval forever{0, 0};
    ::setsockopt(keeper, SOL_SOCKET, SO_RCVTIMEO, &forever, sizeof forever);
    adoption = {keeper, lock, kept};
    return true;
}

} // namespace platform::office
