// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/process/ControlPipe.h"

#include "platform/libreoffice/keeper/InstancePipe.h"
#include "platform/libreoffice/process/OfficeSettings.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <iterator>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::office {
namespace {

// With effective user 1000 this gives "OSL_PIPE_1000_". The effective user is also the one that
// IsOurSocket compares owners with.
std::string PipePrefix() {
    return "OSL_PIPE_" + std::to_string(::geteuid()) + "_";
}

// Looks at the entry itself, not through a symbolic link, so a link that points to a socket is
// refused. `st` holds usable values only when lstat succeeded; the callers read it only after a
// true result.
bool IsOurSocket(const std::string& path, struct stat* st) {
    return ::lstat(path.c_str(), st) == 0 && S_ISSOCK(st->st_mode) && st->st_uid == ::geteuid();
}

} // namespace

std::string ControlPipePath(const std::string& pipeName) {
    return std::string(kControlPipeFolder) + "/" + PipePrefix() + pipeName;
}

std::string UidlessControlPipePath(const std::string& pipeName) {
    return std::string(kControlPipeFolder) + "/OSL_PIPE_" + pipeName;
}

// Anything else at the path, such as another user's socket, a regular file or nothing, is left as
// it is without a word.
void RemoveControlPipe(const std::string& path) {
    struct stat st;
    if (IsOurSocket(path, &st))
        ::unlink(path.c_str());
}

void ClearDeadControlPipes() {
    // Ours by name: our own pipes, and the single-instance pipe of each LibreOffice profile; with
    // the uid, and without it, as a LibreOffice that could not name its user made them.
    const std::string ours[] = {PipePrefix() + "pagecast-", PipePrefix() + "SingleOfficeIPC_",
                                "OSL_PIPE_pagecast-", "OSL_PIPE_SingleOfficeIPC_"};
    DIR* folder = ::opendir(kControlPipeFolder);
    if (folder == nullptr)
        return;
    const auto now = std::chrono::system_clock::now();
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        // The prefix is compared before lstat, so unrelated entries of the shared folder cost no
        // system call.
        if (std::none_of(std::begin(ours), std::end(ours),
                         [&name](const std::string& prefix) { return name.starts_with(prefix); }))
            continue;
        const std::string path = std::string(kControlPipeFolder) + "/" + name;
        struct stat st;
        // Age runs from the inode's last status change. A time ahead of the clock gives a negative
        // age, which counts as young, so the socket stays.
        if (!IsOurSocket(path, &st) ||
            now - std::chrono::system_clock::from_time_t(st.st_ctime) < DeadPipeAge())
            continue;
        if (NobodyListensOn(path.c_str()))
            ::unlink(path.c_str());
    }
    ::closedir(folder);
}

// The checks go from kind to owner to permissions, and the first that fails gives the reason.
// lstat keeps a symbolic link from passing for the socket it points to.
std::string WhyControlPipeNotPrivate(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return std::strerror(errno);
    char reason[96];
    if (!S_ISSOCK(st.st_mode))
        return "it is not a socket";
    if (st.st_uid != ::geteuid()) {
        std::snprintf(reason, sizeof reason, "it belongs to user %u", st.st_uid);
        return reason;
    }
    // Any permission bit for group or others is enough: 0755 & 077 leaves 055, so the reason names
    // mode 755, while 0700 leaves 0 and the result is empty.
    if ((st.st_mode & 077) != 0) {
        std::snprintf(reason, sizeof reason, "others may connect to it (mode %03o)",
                      st.st_mode & 0777);
        return reason;
    }
    return {};
}

} // namespace platform::office
