// SPDX-License-Identifier: AGPL-3.0-or-later
// The calling user's own temporary folder.
#pragma once

#include "platform/kernel/LastError.h"
#include "platform/kernel/WinTypes.h"

#include <string>

// The folder with a trailing separator. Returns its length without the terminator, or, when the
// buffer is too small, the size needed with it; 0, with ERROR_ACCESS_DENIED, when the folder
// cannot be had or is not private to the user.
DWORD GetTempPathW(DWORD bufferLength, LPWSTR buffer);

namespace platform {

// The system's temporary folder shared by all users: TMPDIR when it is an absolute path, else
// /tmp, without a trailing separator. Read once, so that what the process sets later for an
// engine's scratch files does not move it.
const std::string& SystemTempFolder();

} // namespace platform
