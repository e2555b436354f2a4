// SPDX-License-Identifier: AGPL-3.0-or-later
// Conversion between wide text and the narrow encodings of the platform.
#pragma once

#include "platform/kernel/WinTypes.h"

// The "ANSI" code page here is UTF-8, whatever the locale, so that every path survives narrowing.
inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_UTF8 = 65001;

// With MB_ERR_INVALID_CHARS, narrow text that is not well-formed UTF-8 is refused (0, and
// ERROR_NO_UNICODE_TRANSLATION); without it, its odd bytes are carried losslessly.
inline constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR narrow, int narrowLength, LPWSTR wide,
                        int wideSize);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR narrow,
                        int narrowSize, LPCSTR defaultChar, LPBOOL usedDefaultChar);
