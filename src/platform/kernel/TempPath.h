// The calling user's own temporary folder.
#pragma once

#include "platform/kernel/LastError.h"
#include "platform/kernel/WinTypes.h"

// The folder with a trailing separator. Returns its length without the terminator, or, when the
// buffer is too small, the size needed with it; 0, with ERROR_ACCESS_DENIED, when the folder
// cannot be had or is not private to the user.
DWORD GetTempPathW(DWORD bufferLength, LPWSTR buffer);
