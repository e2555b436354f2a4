// SPDX-License-Identifier: AGPL-3.0-or-later
// Files beyond FileApi.h: moving a file into place, symbolic links, the current folder.
#pragma once

#include "platform/kernel/LastError.h"
#include "platform/kernel/WinTypes.h"

inline constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
inline constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2;

// Moves a file to a new name. With MOVEFILE_REPLACE_EXISTING an entry at the new name is
// replaced, never written through: a symbolic or hard link there is itself replaced. With
// MOVEFILE_COPY_ALLOWED a move to another file system copies the file into a new file beside the
// new name, renames it into place, and deletes the original.
BOOL MoveFileExW(LPCWSTR existing, LPCWSTR newName, DWORD flags);
// Makes a symbolic link at `link` that names `target`; flags 0 for a file.
BOOL CreateSymbolicLinkW(LPCWSTR link, LPCWSTR target, DWORD flags);
// Removes an empty folder.
BOOL RemoveDirectoryW(LPCWSTR path);
// The current folder, without a trailing separator. Returns its length without the terminator,
// or, when the buffer is too small, the size needed with it; 0 on failure.
DWORD GetCurrentDirectoryW(DWORD bufferLength, LPWSTR buffer);
