/*
 * Clears what killed LibreOffice sessions leave: control pipe sockets in /tmp and temporary
 * profile folders. Both sweeps pick entries by name prefix, then by kind and owner, and remove one
 * only when a probe shows it unused. For a socket the probe is a refused connection, for a profile
 * a lock that can be taken at once. Whatever cannot be probed stays. The path functions also let a
 * session name its own pipe and remove it.
 */
#include "platform/libreoffice/process/Leftovers.h"

#include "platform/libreoffice/process/WaitTimes.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::office {
namespace {

constexpr const char* kPipeFolder = "/tmp";

std::string PipePrefix() {
    return "OSL_PIPE_" + std::to_string(::geteuid()) + "_";
}

// lstat does not follow a symbolic link, so a link in the shared folder never counts as our
// socket, whatever it points to.
bool IsOurSocket(const std::string& path, struct stat* st) {
    return ::lstat(path.c_str(), st) == 0 && S_ISSOCK(st->st_mode) && st->st_uid == ::geteuid();
}

// Connects for a moment to find out. Only a refused connection proves that the socket is dead;
// every other failure, a missing descriptor included, counts as somebody listening, so that doubt
// never removes a pipe.
bool NobodyListens(const std::string& path) {
    sockaddr_un address{};
    // The path must fit with its closing null: on Linux sun_path has 108 bytes, so 107 characters
    // are the most.
    if (path.size() >= sizeof(address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool refused =
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 &&
        errno == ECONNREFUSED;
    ::close(fd);
    return refused;
}

} // namespace

std::string ControlPipePath(const std::string& pipeName) {
    return std::string(kPipeFolder) + "/" + PipePrefix() + pipeName;
}

void RemoveControlPipe(const std::string& path) {
    struct stat st;
    if (IsOurSocket(path, &st))
        ::unlink(path.c_str());
}

void ClearDeadControlPipes() {
    // Ours by name: our own pipes, and the single-instance pipe of each LibreOffice profile.
    const std::string ours[] = {PipePrefix() + "pagecast-", PipePrefix() + "SingleOfficeIPC_"};
    DIR* folder = ::opendir(kPipeFolder);
    if (folder == nullptr)
        return;
    const auto now = std::chrono::system_clock::now();
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        // rfind from position 0 can match only at the start, which makes this a prefix test.
        if (name.rfind(ours[0], 0) != 0 && name.rfind(ours[1], 0) != 0)
            continue;
        const std::string path = std::string(kPipeFolder) + "/" + name;
        struct stat st;
        // A status change time ahead of the clock gives a negative age and so also leaves the
        // socket alone.
        if (!IsOurSocket(path, &st) ||
            now - std::chrono::system_clock::from_time_t(st.st_ctime) < DeadPipeAge())
            continue;
        if (NobodyListens(path))
            ::unlink(path.c_str());
    }
    ::closedir(folder);
}

// A folder that cannot be opened gives an empty iteration through `error`, so a first start
// without it does nothing.
void ClearDeadTemporaryProfiles(const std::string& folder) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kTemporaryProfilePrefix, 0) != 0)
            continue;
        struct stat st;
        // lstat and the owner test come before the lock file is opened: a symbolic link with the
        // right name is not a directory here and is passed over.
        if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        const std::string lock = entry.path().string() + "/" + kTemporaryProfileLock;
        const int fd = ::open(lock.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue; // being made, or not one of ours
        // The kernel drops a flock when its last holder ends, even by a kill, so getting it at
        // once means that no session uses the profile. It is held until the removal is over.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            std::error_code ignored;
            std::filesystem::remove_all(entry.path(), ignored);
        }
        ::close(fd);
    }
}

} // namespace platform::office
