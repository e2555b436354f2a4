// SPDX-License-Identifier: AGPL-3.0-or-later
// The running program's own file.
#pragma once

#include "platform/kernel/WinTypes.h"

#include <string>
#include <vector>

// Writes the full path of the running executable (hModule must be null). As on Windows, a buffer
// that is too small receives the truncated, terminated text, the result is nSize and the last
// error is ERROR_INSUFFICIENT_BUFFER; 0 means failure.
DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR buffer, DWORD nSize);

namespace platform {

// The running executable's path as file-name bytes, however long; false when it cannot be read.
bool ExecutablePath(std::string& path);

// Where a file of the program's own may be: beside the executable, as the build tree has it, then
// in ../<installedFolder>/ beside it, as an installed program has it. Empty when the executable's
// own path is unknown.
std::vector<std::string> ProgramFileCandidates(const std::string& name,
                                               const std::string& installedFolder);

} // namespace platform
