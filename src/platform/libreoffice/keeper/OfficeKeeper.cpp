// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/keeper/OfficeKeeper.h"

#include "platform/kernel/LocalSocketAddress.h"
#include "platform/libreoffice/keeper/DescriptorPassing.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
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
constexpr int kPipesFd = 5;
constexpr int kTemporaryFd = 6;
// How deep the folders LibreOffice makes in its temporary folder are followed: its own go two or
// three deep; what lies deeper stays until the next start empties the folder.
constexpr int kDeepestTemporaryFolder = 16;
// The files Pagecast lends LibreOffice in its temporary folder before it starts.
constexpr const char* kLentFiles[] = {"passwd", "group"};
// Without a pidfd the keeper looks at LibreOffice this often.
constexpr int kPollMilliseconds = 20;

long long NowMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

struct LinuxDirent64 {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

// Removes the socket of that name in the folder, when it is a socket of ours.
void RemoveOurSocket(int folder, const char* name) {
    struct stat st;
    if (folder >= 0 && name[0] != '\0' && ::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISSOCK(st.st_mode) && st.st_uid == ::geteuid())
        ::unlinkat(folder, name, 0);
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
    int listenerFolder = -1; // where the listener is bound
    int removedFolder = -1;  // ended idle: removed, named order.folderName, once LibreOffice ends
    long long idleUntil = -1;
    long long killAt = -1;
    long long grace = 0;
    KeeperOrder order; // the last keep order: the record and the listener's path
};

bool IsDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

bool IsLent(const char* name) {
    for (const char* lent : kLentFiles) {
        if (::strcmp(name, lent) == 0)
            return true;
    }
    return false;
}

// Everything of ours in the folder, and in its folders `depth` deep: what LibreOffice left in its
// temporary folder when it crashed or was killed. A link is removed, never followed; a folder is
// entered only as itself (O_NOFOLLOW). Removing an entry while the folder is read may hide others
// from the reading: the folder is read again until a reading removes nothing.
void RemoveOurEntries(int folder, int depth, bool keepLent) {
    alignas(LinuxDirent64) char entries[2048];
    for (int reading = 0; reading < 64; ++reading) {
        bool removed = false;
        ::lseek(folder, 0, SEEK_SET);
        for (;;) {
            const long got = ::syscall(SYS_getdents64, folder, entries, sizeof entries);
            if (got <= 0)
                break;
            for (long at = 0; at < got;) {
                const auto* entry = reinterpret_cast<const LinuxDirent64*>(entries + at);
                at += entry->d_reclen;
                const char* name = entry->d_name;
                struct stat st;
                if (IsDotOrDotDot(name) || (keepLent && IsLent(name)) ||
                    ::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                    st.st_uid != ::geteuid())
                    continue;
                if (S_ISDIR(st.st_mode)) {
                    if (depth <= 0)
                        continue;
                    const int inner =
                        ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                    if (inner < 0)
                        continue;
                    RemoveOurEntries(inner, depth - 1, false);
                    ::close(inner);
                    removed = ::unlinkat(folder, name, AT_REMOVEDIR) == 0 || removed;
                } else {
                    removed = ::unlinkat(folder, name, 0) == 0 || removed;
                }
            }
        }
        if (!removed)
            return;
    }
}

// What LibreOffice left in its temporary folder, but for the files lent it there.
void RemoveOfficeTemporaryFiles(int folder) {
    if (folder >= 0)
        RemoveOurEntries(folder, kDeepestTemporaryFolder, true);
}

// The pipes a killed LibreOffice left: its pipes' folder holds nothing else.
void RemoveOfficePipes(int folder) {
    if (folder >= 0)
        RemoveOurEntries(folder, 0, false);
}

// No adopter can come any more: the listener goes, with its path when that is still our socket.
void StopListening(Keeping& keeping) {
    if (keeping.listener < 0)
        return;
    ::close(keeping.listener);
    keeping.listener = -1;
    keeping.idleUntil = -1;
    RemoveOurSocket(keeping.listenerFolder, keeping.order.socketName);
    ::close(keeping.listenerFolder);
    keeping.listenerFolder = -1;
}

void EndWithin(Keeping& keeping, long long grace) {
    keeping.killAt = NowMilliseconds() + grace;
}

// An order of the owner, or its end.
void TakeOrder(Keeping& keeping) {
    KeeperOrder order;
    int fds[2];
    const ssize_t got = ReceiveWithDescriptors(keeping.control, &order, sizeof order, fds, 2);
    if (got < 0 && errno == EINTR)
        return;
    if (got == static_cast<ssize_t>(sizeof order) && order.kind == KeeperOrder::End) {
        EndWithin(keeping, order.graceMilliseconds);
    } else if (got == static_cast<ssize_t>(sizeof order) && order.kind == KeeperOrder::Keep &&
               fds[0] >= 0 && fds[1] >= 0 && keeping.lock >= 0) {
        keeping.order = order;
        keeping.order.socketName[sizeof order.socketName - 1] = '\0';
        keeping.order.folderName[sizeof order.folderName - 1] = '\0';
        keeping.listener = std::exchange(fds[0], -1);
        keeping.listenerFolder = std::exchange(fds[1], -1);
        keeping.grace = order.graceMilliseconds;
        keeping.idleUntil = NowMilliseconds() + order.idleMilliseconds;
    } else {
        ::kill(keeping.office, SIGKILL); // the owner has ended, or given LibreOffice up
        // Still open, so that an adopter that waits for LibreOffice's end learns it once it has
        // come, not as the order is read.
        keeping.gone = std::exchange(keeping.control, -1);
        for (const int fd : fds) {
            if (fd >= 0)
                ::close(fd);
        }
        return;
    }
    for (const int fd : fds) {
        if (fd >= 0)
            ::close(fd);
    }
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
    if (keeping.order.folderName[0] != '\0' && keeping.listenerFolder >= 0)
        keeping.removedFolder = ::fcntl(keeping.listenerFolder, F_DUPFD_CLOEXEC, 0);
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
// control connection, the profile's lock, LibreOffice's pipes' folder and its temporary folder
// move to their fixed numbers (-1 where there is none).
void ShedProgramDescriptors(int control, int keptFd, int pipesFd, int temporaryFd, pid_t office) {
    const int null = ::open("/dev/null", O_RDWR);
    const int controlCopy = ::fcntl(control, F_DUPFD, 16);
    const int keptCopy = keptFd >= 0 ? ::fcntl(keptFd, F_DUPFD, 16) : -1;
    const int pipesCopy = pipesFd >= 0 ? ::fcntl(pipesFd, F_DUPFD, 16) : -1;
    const int temporaryCopy = temporaryFd >= 0 ? ::fcntl(temporaryFd, F_DUPFD, 16) : -1;
    if (null < 0 || controlCopy < 0 || (keptFd >= 0 && keptCopy < 0) ||
        (pipesFd >= 0 && pipesCopy < 0) || (temporaryFd >= 0 && temporaryCopy < 0)) {
        ::kill(office, SIGKILL);
        ::_exit(127);
    }
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::dup2(controlCopy, kControlFd);
    // A number left free is closed below, so that nothing else is mistaken for it.
    ::dup2(keptCopy >= 0 ? keptCopy : null, kKeptFd);
    ::dup2(pipesCopy >= 0 ? pipesCopy : null, kPipesFd);
    ::dup2(temporaryCopy >= 0 ? temporaryCopy : null, kTemporaryFd);
    ::syscall(SYS_close_range, static_cast<unsigned>(kTemporaryFd + 1), ~0U, 0U);
    if (keptCopy < 0)
        ::close(kKeptFd);
    if (pipesCopy < 0)
        ::close(kPipesFd);
    if (temporaryCopy < 0)
        ::close(kTemporaryFd);
}

// The folder a LibreOffice ended idle was kept in, with everything of ours in it, when it is still
// the folder of that name in its parent.
void RemoveKeptFolder(int folder, const char* name) {
    const int parent = ::openat(folder, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
    const int inside = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat self;
    struct stat named;
    if (parent >= 0 && inside >= 0 && ::fstat(inside, &self) == 0 && self.st_uid == ::geteuid() &&
        ::fstatat(parent, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == self.st_dev &&
        named.st_ino == self.st_ino) {
        RemoveOurEntries(inside, kDeepestTemporaryFolder, false);
        ::unlinkat(parent, name, AT_REMOVEDIR);
    }
    for (const int fd : {parent, inside}) {
        if (fd >= 0)
            ::close(fd);
    }
}

// LibreOffice has ended: its pipes and temporary files go (killed, it leaves them), its owner is
// told how it ended (an adopter cannot wait for it), and the keeper ends the same way.
[[noreturn]] void EndWithOffice(Keeping& keeping, int status, int pipes, int temporary) {
    StopListening(keeping);
    RemoveOfficePipes(pipes);
    RemoveOfficeTemporaryFiles(temporary);
    if (keeping.removedFolder >= 0)
        RemoveKeptFolder(keeping.removedFolder, keeping.order.folderName);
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
[[noreturn]] void RunKeeper(int control, int keptFd, int pipesFd, int temporaryFd,
                            const OfficeLaunch& launch) {
    ::setsid();
    // The program blocks the termination signals in every thread; neither the keeper nor
    // LibreOffice does.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const pid_t office = StartOffice(launch);
    ShedProgramDescriptors(control, keptFd, pipesFd, temporaryFd, office);
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, office, 0U));
    Keeping keeping;
    keeping.office = office;
    keeping.lock = keptFd >= 0 ? kKeptFd : -1;
    for (;;) {
        int status = 0;
        const pid_t reaped = ::waitpid(office, &status, WNOHANG);
        if (reaped == office)
            EndWithOffice(keeping, status, pipesFd >= 0 ? kPipesFd : -1,
                          temporaryFd >= 0 ? kTemporaryFd : -1);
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

KeeperStart StartKeeper(const OfficeLaunch& launch, int keptFd, int pipesFd, int temporaryFd) {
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
        RunKeeper(control[0], keptFd, pipesFd, temporaryFd, launch);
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
                     const KeptOfficeRecord& kept, const std::string& socketFolder,
                     const std::string& socketName, bool removeFolder) {
    KeeperOrder order;
    order.kind = KeeperOrder::Keep;
    order.graceMilliseconds = grace.count();
    order.idleMilliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(idle).count();
    order.kept = kept;
    bool sent = false;
    const int folder = ::open(socketFolder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    sockaddr_un address{};
    if (folder >= 0 && socketName.size() < sizeof order.socketName &&
        LocalSocketAddressIn(folder, socketName.c_str(), address)) {
        socketName.copy(order.socketName, socketName.size());
        const std::string folderName = socketFolder.substr(socketFolder.find_last_of('/') + 1);
        if (removeFolder && folderName.size() < sizeof order.folderName)
            folderName.copy(order.folderName, folderName.size());
        // Bound and listening before the keeper has it: an adopter that comes first waits.
        const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        RemoveOurSocket(folder, order.socketName);
        if (listener >= 0 &&
            ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(listener, 4) == 0) {
            const int fds[] = {listener, folder};
            sent = SendWithDescriptors(control, &order, sizeof order, fds, 2);
        }
        if (listener >= 0)
            ::close(listener);
        if (!sent)
            RemoveOurSocket(folder, order.socketName);
    }
    if (folder >= 0)
        ::close(folder);
    ::close(control);
    return sent;
}

bool AdoptFromKeeper(const std::string& socketFolder, const std::string& socketName,
                     Adoption& adoption) {
    const int folder = ::open(socketFolder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    sockaddr_un address{};
    const bool named = folder >= 0 && LocalSocketAddressIn(folder, socketName.c_str(), address);
    const int keeper = named ? ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
    if (keeper < 0) {
        if (folder >= 0)
            ::close(folder);
        return false;
    }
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
    ::close(folder);
    if (!adopted) {
        if (lock >= 0)
            ::close(lock);
        ::close(keeper);
        return false;
    }
    kept.pipeName[sizeof kept.pipeName - 1] = '\0';
    kept.walls[sizeof kept.walls - 1] = '\0';
    // From here on the keeper is waited for as long as it takes, as a child of ours would be.
    const timeval forever{0, 0};
    ::setsockopt(keeper, SOL_SOCKET, SO_RCVTIMEO, &forever, sizeof forever);
    adoption = {keeper, lock, kept};
    return true;
}

} // namespace platform::office
