// SPDX-License-Identifier: AGPL-3.0-or-later
// Files and folders: the kernel's file functions that the program calls.
#pragma once

#include "platform/kernel/LastError.h"
#include "platform/kernel/WinTypes.h"

#include <cstdint>

struct SECURITY_ATTRIBUTES;

inline constexpr DWORD GENERIC_READ = 0x80000000;
inline constexpr DWORD GENERIC_WRITE = 0x40000000;
inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
// Anything that is neither a file nor a folder: a pipe, a socket, a device.
inline constexpr DWORD FILE_ATTRIBUTE_DEVICE = 0x40;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard };

struct WIN32_FILE_ATTRIBUTE_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
};

// What a program makes here is its user's alone whatever the umask, as Windows gives it the
// user's own default security: folders are made with mode 0700 and files with 0600.
BOOL CreateDirectoryW(LPCWSTR path, SECURITY_ATTRIBUTES* security);
BOOL DeleteFileW(LPCWSTR path);
// Only the CREATE_NEW disposition is offered: an exclusive creation that fails with
// ERROR_FILE_EXISTS when the name is taken.
HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD shareMode, SECURITY_ATTRIBUTES* security,
                   DWORD disposition, DWORD flags, HANDLE templateFile);
BOOL CloseHandle(HANDLE handle);
// A link is followed: the attributes are those of what it names.
DWORD GetFileAttributesW(LPCWSTR path);
BOOL GetFileAttributesExW(LPCWSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID info);
// A 64-bit count as the Windows API passes one.
union ULARGE_INTEGER {
    std::uint64_t QuadPart;
};
// The space of the file system that holds `directory`: what its user may still write, its size,
// and what is free in all. Any of the three may be null.
BOOL GetDiskFreeSpaceExW(LPCWSTR directory, ULARGE_INTEGER* freeToCaller, ULARGE_INTEGER* total,
                         ULARGE_INTEGER* totalFree);
// The C runtime's access test; mode 0 asks for existence, 2 for write, 4 for read.
int _waccess(LPCWSTR path, int mode);
