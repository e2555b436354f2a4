// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/kernel/TextConversion.h"

#include "platform/kernel/LastError.h"
#include "platform/kernel/Utf8.h"

#include <cstring>
#include <cwchar>
#include <string>

namespace {

// Windows counts the terminator when the length is -1, and so do these conversions.
template <class Char> std::basic_string_view<Char> SourceText(const Char* text, int length) {
    if (length >= 0)
        return {text, static_cast<std::size_t>(length)};
    // The extra one takes in the terminator: "ab" with length -1 becomes three characters, and the
    // result is terminated too.
    return {text, std::char_traits<Char>::length(text) + 1};
}

template <class Char>
int CopyOut(const std::basic_string<Char>& converted, Char* out, int outSize) {
    const auto needed = static_cast<int>(converted.size());
    // A size of 0 asks only for the length needed, and the output pointer is not looked at.
    if (outSize == 0)
        return needed;
    if (out == nullptr || outSize < needed)
        return 0;
    // No terminator is added: the output has one only if the source text included it. A caller
    // that passes an explicit length must use the returned count.
    std::memcpy(out, converted.data(), converted.size() * sizeof(Char));
    return needed;
}

} // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR narrow, int narrowLength, LPWSTR wide,
                        int wideSize) {
    if ((codePage != CP_ACP && codePage != CP_UTF8) || narrow == nullptr || narrowLength == 0 ||
        wideSize < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::string_view text = SourceText(narrow, narrowLength);
    // Checked beforehand because FromUtf8 does not fail: it would turn the odd bytes into escapes.
    if ((flags & MB_ERR_INVALID_CHARS) != 0 && !platform::IsUtf8(text)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    // The count is in wide characters, not bytes: the two bytes C3 A9 give 1.
    return CopyOut(platform::FromUtf8(text), wide, wideSize);
}

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR wide, int wideLength, LPSTR narrow,
                        int narrowSize, LPCSTR, LPBOOL usedDefaultChar) {
    // Cleared before the arguments are checked, so the caller reads a defined value even when the
    // call returns 0.
    if (usedDefaultChar != nullptr)
        *usedDefaultChar = FALSE;
    if ((codePage != CP_ACP && codePage != CP_UTF8) || wide == nullptr || wideLength == 0 ||
        narrowSize < 0)
        return 0;
    return CopyOut(platform::ToUtf8(SourceText(wide, wideLength)), narrow, narrowSize);
}
