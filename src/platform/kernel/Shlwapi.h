// SPDX-License-Identifier: AGPL-3.0-or-later
// The shell's path tests.
#pragma once

#include "platform/kernel/WinTypes.h"

// True when anything exists at the path: a file, a folder or another kind of entry.
BOOL PathFileExistsW(LPCWSTR path);
// True only when the path names an existing folder (or a link to one).
BOOL PathIsDirectoryW(LPCWSTR path);
