// SPDX-License-Identifier: AGPL-3.0-or-later
// Lossless conversion between wide text and the bytes of a file name, used inside the platform.
//
// File names on this platform are bytes, usually UTF-8. Bytes that are not valid UTF-8 are carried
// through wide text as the code points U+DC80 to U+DCFF and turned back into the same bytes, so
// that no existing file becomes unreachable.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::string ToUtf8(std::wstring_view wide);
std::wstring FromUtf8(std::string_view bytes);
// Whether the bytes are well-formed UTF-8: no overlong form, no surrogate, nothing past U+10FFFF.
bool IsUtf8(std::string_view bytes);
// A path as the system's calls take it; a null path is empty.
std::string NativePath(const wchar_t* path);

} // namespace platform
