// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/keeper/InstancePipe.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::office {
namespace {

// "OSL_PIPE_<uid>_SingleOfficeIPC_", written without allocating.
std::size_t InstancePipePrefix(char* prefix, std::size_t size) {
    char digits[16];
    std::size_t count = 0;
    // Digits come out lowest first, so 1000 is stored as 0, 0, 0, 1 and copied backwards below.
    // The `count == 0` test gives uid 0 its one digit.
    for (unsigned long uid = ::geteuid(); count == 0 || uid != 0; uid /= 10)
        digits[count++] = static_cast<char>('0' + uid % 10);
    const char head[] = "OSL_PIPE_";
    const char tail[] = "_SingleOfficeIPC_";
    // Each `sizeof` counts the ending NUL, hence the two subtractions. For uid 1000 this is 9 + 4
    // + 17 = 30.
    const std::size_t length = sizeof head - 1 + count + sizeof tail - 1;
    if (length + 1 > size)
        return 0;
    std::size_t at = 0;
    std::memcpy(prefix, head, sizeof head - 1);
    at += sizeof head - 1;
    while (count > 0)
        prefix[at++] = digits[--count];
    // Copies the NUL of `tail` too, which ends the prefix.
    std::memcpy(prefix + at, tail, sizeof tail);
    return length;
}

// The pipe's full path, written without allocating; false when it does not fit.
bool PipePath(const char* name, char* path, std::size_t size) {
    const std::size_t folderLength = std::strlen(kControlPipeFolder);
    const std::size_t nameLength = std::strlen(name);
    // The two added ones are the slash and the NUL: with "/tmp" and 108 bytes, a name may have up
    // to 102 characters.
    if (folderLength + 1 + nameLength + 1 > size)
        return false;
    std::memcpy(path, kControlPipeFolder, folderLength);
    path[folderLength] = '/';
    std::memcpy(path + folderLength + 1, name, nameLength + 1);
    return true;
}

constexpr char kUidlessPrefix[] = "OSL_PIPE_SingleOfficeIPC_";

// The record layout that the getdents64 system call writes; `d_reclen` is the distance to the next
// record, as names vary in length.
struct LinuxDirent64 {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

} // namespace

bool NobodyListensOn(const char* path) {
    sockaddr_un address{};
    const std::size_t length = std::strlen(path);
    // A path that does not fit counts as still in use, so its socket is left alone.
    if (length >= sizeof(address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path, length + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Only ECONNREFUSED proves that there is no listener; other failures, such as a missing path
    // or denied access, give false. The result is taken before `close`, which may change errno.
    const bool refused =
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 &&
        errno == ECONNREFUSED;
    ::close(fd);
    return refused;
}

void RemoveDeadInstancePipesSince(std::time_t since) {
    char prefix[64];
    const std::size_t prefixLength = InstancePipePrefix(prefix, sizeof prefix);
    const int folder = ::open(kControlPipeFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (prefixLength == 0 || folder < 0) {
        if (folder >= 0)
            ::close(folder);
        return;
    }
    // Read by the raw system call because `opendir` allocates memory, which is not
    // async-signal-safe.
    alignas(LinuxDirent64) char entries[4096];
    for (;;) {
        const long got = ::syscall(SYS_getdents64, folder, entries, sizeof entries);
        if (got <= 0)
            break;
        for (long at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const LinuxDirent64*>(entries + at);
            // Advanced before the checks, so that each `continue` moves on to the next entry.
            at += entry->d_reclen;
            // A LibreOffice that could not name its user leaves it without the uid.
            if (std::strncmp(entry->d_name, prefix, prefixLength) != 0 &&
                std::strncmp(entry->d_name, kUidlessPrefix, sizeof kUidlessPrefix - 1) != 0)
                continue;
            struct stat st;
            // Symbolic links are not followed, so a link to a socket is skipped. The times are
            // whole seconds, and a socket changed in the same second as `since` still qualifies.
            if (::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                !S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid() || st.st_ctime < since)
                continue;
            char path[108];
            if (PipePath(entry->d_name, path, sizeof path) && NobodyListensOn(path))
                ::unlinkat(folder, entry->d_name, 0);
        }
    }
    ::close(folder);
}

} // namespace platform::office
