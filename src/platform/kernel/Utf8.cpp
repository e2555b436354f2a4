// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/kernel/Utf8.h"

namespace platform {
namespace {

// Converts between UTF-8 bytes and wide text that holds one code point per character, without
// losing bytes that are not valid UTF-8. FromUtf8 turns each such byte into a character from
// 0xDC80 to 0xDCFF, and ToUtf8 turns it back, so any byte string survives the round trip.
// DecodeOne decides what is valid for both FromUtf8 and IsUtf8.
constexpr char32_t kEscapedByteFirst = 0xDC80;
constexpr char32_t kEscapedByteLast = 0xDCFF;

// Splits the code point into groups of six bits from the low end, with the lead byte taking the
// rest: 0xE9 becomes C3 A9, and 0x20AC becomes E2 82 AC. The caller must have ruled out surrogates
// and values above 0x10FFFF.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Length of the valid UTF-8 sequence starting at bytes[i] and its code point, or 0 if invalid.
std::size_t DecodeOne(std::string_view bytes, std::size_t i, char32_t& c) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    std::size_t length;
    // The smallest code point that needs this length. It catches overlong forms: C0 80 decodes to
    // 0, below 0x80, and is refused.
    char32_t minimum;
    if (b0 < 0x80) {
        c = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        length = 2, minimum = 0x80, c = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, minimum = 0x800, c = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, minimum = 0x10000, c = b0 & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid, and the check keeps the loop below
    // within bounds.
    if (i + length > bytes.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto b = static_cast<unsigned char>(bytes[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (b & 0x3F);
    }
    // Surrogates must be refused, or ED B2 80 would decode to 0xDC80 and come back from ToUtf8 as
    // the single byte 80. Refused, its three bytes are escaped one by one and restored exactly.
    const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
    if (c < minimum || c > 0x10FFFF || surrogate)
        return 0;
    return length;
}

} // namespace

std::string ToUtf8(std::wstring_view wide) {
    std::string out;
    out.reserve(wide.size());
    for (wchar_t w : wide) {
        const auto c = static_cast<char32_t>(w);
        // Must be tested before the surrogate range that contains it, or escaped bytes would come
        // out as '?'.
        if (c >= kEscapedByteFirst && c <= kEscapedByteLast)
            out += static_cast<char>(c - 0xDC00);
        else if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            out += '?'; // no byte sequence stands for it: the platform's replacement character
        else
            AppendUtf8(out, c);
    }
    return out;
}

std::wstring FromUtf8(std::string_view bytes) {
    std::wstring out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t c;
        const std::size_t length = DecodeOne(bytes, i, c);
        if (length == 0) {
            // Only bytes from 0x80 up get here, as lower ones always decode, so the result stays
            // in the escape range: FF becomes 0xDCFF. Going on by a single byte lets a valid
            // sequence right after it still be recognised.
            out += static_cast<wchar_t>(0xDC00 + static_cast<unsigned char>(bytes[i]));
            ++i;
        } else {
            out += static_cast<wchar_t>(c);
            i += length;
        }
    }
    return out;
}

bool IsUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t c;
        const std::size_t length = DecodeOne(bytes, i, c);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string NativePath(const wchar_t* path) {
    // A null path is treated as an empty one, as a string view cannot be made from null.
    return ToUtf8(path == nullptr ? L"" : path);
}

} // namespace platform
