// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/kernel/FileApi.h"

#include "platform/kernel/ErrnoToLastError.h"
#include "platform/kernel/Utf8.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Carries out Windows file calls with POSIX ones. Paths go through NativePath first, and a failed
// system call leaves its errno, translated, as the thread's last error, mostly through Fail. That
// has to happen before another call can change errno. Handles are descriptors shifted by one, so
// CreateFileW and CloseHandle must agree on the shift. _waccess stands apart: it hands back the
// result of access and leaves the last error alone.
BOOL Fail() {
    platform::SetLastErrorFromErrno(errno);
    return FALSE;
}

// FILETIME counts 100-nanosecond intervals since 1601-01-01.
FILETIME ToFileTime(const timespec& t) {
    constexpr std::uint64_t kSecondsFrom1601To1970 = 11644473600ULL;
    // Seconds become ticks by ten million and nanoseconds by a hundredth: 1970-01-01 plus 500 ns
    // gives 116444736000000005.
    const std::uint64_t ticks =
        (static_cast<std::uint64_t>(t.tv_sec) + kSecondsFrom1601To1970) * 10000000ULL +
        static_cast<std::uint64_t>(t.tv_nsec) / 100U;
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

DWORD AttributesOf(const struct stat& st) {
    if (S_ISDIR(st.st_mode))
        return FILE_ATTRIBUTE_DIRECTORY;
    return S_ISREG(st.st_mode) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_DEVICE;
}

} // namespace

BOOL CreateDirectoryW(LPCWSTR path, SECURITY_ATTRIBUTES*) {
    if (::mkdir(platform::NativePath(path).c_str(), 0700) != 0)
        return Fail();
    return TRUE;
}

BOOL DeleteFileW(LPCWSTR path) {
    struct stat st;
    const std::string native = platform::NativePath(path);
    // Like Windows, refuse to delete a folder by this call.
    if (::lstat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // A link to a folder gets here, as lstat looks at the link itself, and only the link is
    // removed. A missing path gets here too, and unlink reports it.
    if (::unlink(native.c_str()) != 0)
        return Fail();
    return TRUE;
}

// The share mode, security, flags and template arguments are ignored.
HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD, SECURITY_ATTRIBUTES*, DWORD disposition,
                   DWORD, HANDLE) {
    if (disposition != CREATE_NEW) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // Access that names neither generic right opens the file for reading only.
    const int mode = (access & GENERIC_READ) != 0 && (access & GENERIC_WRITE) != 0 ? O_RDWR
                     : (access & GENERIC_WRITE) != 0                               ? O_WRONLY
                                                                                   : O_RDONLY;
    // O_EXCL makes the test for the name and the creation one step, and O_CLOEXEC keeps the
    // descriptor from programs started later.
    const int fd =
        ::open(platform::NativePath(path).c_str(), mode | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            SetLastError(ERROR_FILE_EXISTS);
        else
            platform::SetLastErrorFromErrno(errno);
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(ERROR_SUCCESS);
    // The descriptor is the handle; 0 is a valid descriptor, so it is offset by one.
    return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(fd) + 1);
}

BOOL CloseHandle(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Undoes the shift of CreateFileW: handle 1 is descriptor 0.
    if (::close(static_cast<int>(reinterpret_cast<LONG_PTR>(handle) - 1)) != 0)
        return Fail();
    return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR path) {
    struct stat st;
    if (::stat(platform::NativePath(path).c_str(), &st) != 0) {
        // Called only to set the last error; failure is told here by INVALID_FILE_ATTRIBUTES, not
        // FALSE.
        Fail();
        return INVALID_FILE_ATTRIBUTES;
    }
    return AttributesOf(st);
}

BOOL GetFileAttributesExW(LPCWSTR path, GET_FILEEX_INFO_LEVELS, LPVOID info) {
    struct stat st;
    if (info == nullptr || ::stat(platform::NativePath(path).c_str(), &st) != 0)
        return Fail();
    auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(info);
    data->dwFileAttributes = AttributesOf(st);
    data->ftCreationTime = ToFileTime(st.st_ctim);
    data->ftLastAccessTime = ToFileTime(st.st_atim);
    data->ftLastWriteTime = ToFileTime(st.st_mtim);
    const auto size = static_cast<std::uint64_t>(st.st_size);
    // A file of 5 GiB gives 1 here and 1073741824 in the low half.
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(size);
    return TRUE;
}

BOOL GetDiskFreeSpaceExW(LPCWSTR directory, ULARGE_INTEGER* freeToCaller, ULARGE_INTEGER* total,
                         ULARGE_INTEGER* totalFree) {
    struct statvfs volume {};
    if (directory == nullptr || ::statvfs(platform::NativePath(directory).c_str(), &volume) != 0)
        return Fail();
    const std::uint64_t unit = volume.f_frsize != 0 ? volume.f_frsize : volume.f_bsize;
    // f_bavail leaves out the blocks kept for privileged users, which f_bfree below counts, so
    // this can be the smaller figure.
    if (freeToCaller != nullptr)
        freeToCaller->QuadPart = volume.f_bavail * unit;
    if (total != nullptr)
        total->QuadPart = volume.f_blocks * unit;
    if (totalFree != nullptr)
        totalFree->QuadPart = volume.f_bfree * unit;
    return TRUE;
}

int _waccess(LPCWSTR path, int mode) {
    // Mode 6 asks for both rights at once; bits other than 2 and 4 are ignored.
    int what = F_OK;
    if ((mode & 2) != 0)
        what |= W_OK;
    if ((mode & 4) != 0)
        what |= R_OK;
    return ::access(platform::NativePath(path).c_str(), what);
}
