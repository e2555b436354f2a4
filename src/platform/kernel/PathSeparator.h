// The character that separates folders in a path on this platform.
#pragma once

inline constexpr wchar_t kPathSeparator = L'/';
