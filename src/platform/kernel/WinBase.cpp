// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/kernel/WinBase.h"

#include "platform/kernel/ErrnoToLastError.h"
#include "platform/kernel/FileCopy.h"
#include "platform/kernel/FreshFile.h"
#include "platform/kernel/UniqueFd.h"
#include "platform/kernel/Utf8.h"

#include <cerrno>
#include <cstdlib>
#include <cwchar>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Carries out Windows-style file calls with POSIX ones: wide paths become bytes through
// NativePath, and a failed system call's errno goes through Fail into the last error. A move tries
// rename first and turns to CopyIntoPlace only when the two names lie on different file systems
// and the caller allows a copy. The current folder travels the other way, from bytes to wide text.
BOOL Fail(int error) {
    platform::SetLastErrorFromErrno(error);
    return FALSE;
}

// A move to another file system: the copy is made under a new, exclusive name beside the
// destination and renamed over it, so that nothing already at the destination is written to.
int CopyIntoPlace(const std::string& from, const std::string& to) {
    // With O_NOFOLLOW a symbolic link as the source makes the open fail, so its target is never
    // copied in its stead.
    const platform::UniqueFd source(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (source.get() < 0 || ::fstat(source.get(), &st) != 0)
        return errno;
    const int error = platform::WriteFreshFile(to, [&](int copy) {
        // Only the permission bits carry over: a source of mode 04755 gives a copy of 0755,
        // without set-user-ID.
        return ::fchmod(copy, st.st_mode & 0777) == 0 &&
               platform::CopyFileContent(source.get(), copy);
    });
    // The original goes only once the copy is in place, so a failed copy leaves it where it was.
    if (error == 0)
        ::unlink(from.c_str());
    return error;
}

} // namespace

BOOL MoveFileExW(LPCWSTR existing, LPCWSTR newName, DWORD flags) {
    const std::string from = platform::NativePath(existing);
    const std::string to = platform::NativePath(newName);
    struct stat st;
    const bool occupied = ::lstat(to.c_str(), &st) == 0;
    if ((flags & MOVEFILE_REPLACE_EXISTING) == 0 && occupied) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    // What is at the name goes first, a link itself and never what it names: a rename over an
    // existing file makes ext4 write the new one out at once, some milliseconds a picture.
    if (occupied && !S_ISDIR(st.st_mode) && ::unlink(to.c_str()) != 0 && errno != ENOENT)
        return Fail(errno);
    if (::rename(from.c_str(), to.c_str()) == 0)
        return TRUE;
    if (errno != EXDEV || (flags & MOVEFILE_COPY_ALLOWED) == 0)
        return Fail(errno);
    const int error = CopyIntoPlace(from, to);
    return error == 0 ? TRUE : Fail(error);
}

BOOL CreateSymbolicLinkW(LPCWSTR link, LPCWSTR target, DWORD) {
    // symlink takes the target first, the reverse of this function's order.
    if (::symlink(platform::NativePath(target).c_str(), platform::NativePath(link).c_str()) != 0)
        return Fail(errno);
    return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR path) {
    if (::rmdir(platform::NativePath(path).c_str()) != 0)
        return Fail(errno);
    return TRUE;
}

DWORD GetCurrentDirectoryW(DWORD bufferLength, LPWSTR buffer) {
    char* current = ::getcwd(nullptr, 0);
    if (current == nullptr) {
        Fail(errno);
        return 0;
    }
    const std::wstring path = platform::FromUtf8(current);
    std::free(current);
    // For "/home" a buffer of 6 is filled and 5 returned; a buffer of 5 stays untouched and 6 is
    // returned.
    if (buffer == nullptr || bufferLength < path.size() + 1)
        return static_cast<DWORD>(path.size() + 1);
    std::wmemcpy(buffer, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}
