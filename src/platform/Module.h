// The running program's own file.
#pragma once

#include "platform/WinTypes.h"

// Writes the full path of the running executable (hModule must be null). As on Windows, a buffer
// that is too small receives the truncated, terminated text, the result is nSize and the last
// error is ERROR_INSUFFICIENT_BUFFER; 0 means failure.
DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR buffer, DWORD nSize);
