// Conversion between wide text and the narrow encodings of the platform.
#pragma once

#include "platform/WinTypes.h"

// The "ANSI" code page here is UTF-8, whatever the locale, so that every path survives narrowing.
inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_UTF8 = 65001;

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR narrow,
                        int narrowSize, LPCSTR defaultChar, LPBOOL usedDefaultChar);
