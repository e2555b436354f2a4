// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/document/PictureLinks.h"

#include <array>
#include <cctype>
#include <zlib.h>

namespace platform::office {
namespace {

// Pictures inlined in pictures inlined in ...: deeper ones are taken out unread.
constexpr int kDeepestPicture = 4;
// What a compressed SVG may inflate to: real ones are a few megabytes.
constexpr std::size_t kLargestInflated = 64u << 20;

constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Only the text is lowered, so the prefix must be given in lower case.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

bool ContainsIgnoringCase(std::string_view text, std::string_view word) {
    for (std::size_t at = 0; at + word.size() <= text.size(); ++at)
        if (StartsWithIgnoringCase(text.substr(at), word))
            return true;
    return false;
}

// Whether the bytes name SVG, in 8-bit text or in UTF-16.
bool NamesSvg(std::string_view bytes) {
    // The length is given because the literal holds nulls. These five bytes occur in "svg" in
    // either byte order of UTF-16.
    return ContainsIgnoringCase(bytes, "svg") ||
           ContainsIgnoringCase(bytes, std::string_view("s\0v\0g", 5));
}

std::string_view TrimmedFront(std::string_view text) {
    // The cast keeps bytes from 0x80 up from counting as negative, and so as blanks. Nulls do
    // count as blanks, which also skips white space in UTF-16.
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
        text.remove_prefix(1);
    return text;
}

// An XML parser takes it as a document: markup first, after a byte-order mark and white space,
// or UTF-16.
bool StartsAsMarkup(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF") ||
        bytes.starts_with(std::string_view("\0<", 2)))
        return true;
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    bytes = TrimmedFront(bytes);
    return bytes.starts_with('<');
}

// A gzip stream's content, as far as it inflates; false past kLargestInflated.
bool Inflated(std::string_view bytes, std::string& content) {
    // Zeroed fields make zlib use its own allocator and start without input.
    z_stream stream{};
    // 16: a gzip header.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return false;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    std::array<char, 64 * 1024> chunk;
    int status = Z_OK;
    bool fits = true;
    // Any status but Z_OK ends the loop, the stream's end and damaged data alike, and what was
    // inflated by then is kept. The size is checked after each chunk, so content passes the limit
    // by at most 64 KiB before it is given up.
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
        stream.avail_out = static_cast<uInt>(chunk.size());
        status = inflate(&stream, Z_NO_FLUSH);
        content.append(chunk.data(), chunk.size() - stream.avail_out);
        if (content.size() > kLargestInflated) {
            fits = false;
            break;
        }
        if (status == Z_BUF_ERROR && stream.avail_in == 0)
            break; // cut short: what came out is what a reader gets
    }
    inflateEnd(&stream);
    return fits;
}

// Declared ahead because LeadsOut and CleanPicture call each other, one level deeper for each
// inlined picture.
XmlLinks CleanPicture(std::string& picture, int depth);

bool LeadsOut(std::string_view reference, int depth) {
    reference = TrimmedFront(reference);
    // An emptied attribute links nowhere, so a picture already cleaned is not found to lead out
    // again.
    if (reference.empty() || reference.front() == '#')
        return false;
    if (!StartsWithIgnoringCase(reference, "data:"))
        return true;
    // A picture checked from depth 0 has its inlined pictures opened at depths 1 to 4; a data URL
    // inside one at depth 4 counts as leading out without being decoded.
    if (depth >= kDeepestPicture)
        return true;
    std::string content = DataUrlContent(reference);
    // The cleaned copy is dropped: an inlined picture that would need a change, or cannot be
    // checked, makes the whole reference count as leading out.
    return CleanPicture(content, depth + 1) != XmlLinks::None;
}

XmlLinks CleanPicture(std::string& picture, int depth) {
    // The two bytes that open a gzip stream. Unpacking is no nesting, so the depth stays the same,
    // and the compressed bytes are replaced only when something was removed.
    if (picture.starts_with("\x1F\x8B")) {
        std::string content;
        if (!Inflated(picture, content))
            return XmlLinks::Unreadable;
        const XmlLinks result = CleanPicture(content, depth);
        if (result == XmlLinks::Removed)
            picture = std::move(content);
        return result;
    }
    // Every other format LibreOffice draws starts with a signature that is no markup.
    if (!StartsAsMarkup(picture))
        return XmlLinks::None;
    // The lambda carries the depth to the references found inside. Removed also comes back for a
    // picture that merely has a DTD, since the rewritten one goes without it.
    std::string cleaned = picture;
    const XmlLinks result = RemoveOutwardLinks(
        cleaned, [depth](std::string_view reference) { return LeadsOut(reference, depth); });
    if (result == XmlLinks::Removed)
        picture = std::move(cleaned);
    // Markup that is no XML is drawn as an SVG only when it says it is one.
    if ((result == XmlLinks::Unreadable || result == XmlLinks::Malformed) && !NamesSvg(picture))
        return XmlLinks::None;
    return result;
}

// The digit's value, or -1 for any other character; 'F' and 'f' both give 15.
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

} // namespace

bool LeadsOutOfPicture(std::string_view reference) {
    return LeadsOut(reference, 0);
}

bool LeadsOutOfPackagedPart(std::string_view reference) {
    // The test for "data:" is needed because LeadsOut calls every relative reference outward,
    // while one such as "media/a.png" stays inside the package. Within the inlined data the
    // stricter rule for pictures applies.
    return LeadsOutOfPackage(reference) ||
           (StartsWithIgnoringCase(TrimmedFront(reference), "data:") && LeadsOut(reference, 0));
}

XmlLinks RemoveOutwardLinksFromPicture(std::string& picture) {
    return CleanPicture(picture, 0);
}

std::string DataUrlContent(std::string_view url) {
    std::string decoded;
    decoded.reserve(url.size());
    for (std::size_t i = 0; i < url.size(); ++i) {
        // Both digits must lie within the text, so a cut-off "%4" at the end is copied as it
        // stands. "%41" gives 4 * 16 + 1 = 65, an 'A'. Each escape is decoded once: "%2541"
        // becomes "%41".
        if (url[i] == '%' && i + 2 < url.size() && HexValue(url[i + 1]) >= 0 &&
            HexValue(url[i + 2]) >= 0) {
            decoded += static_cast<char>(HexValue(url[i + 1]) * 16 + HexValue(url[i + 2]));
            i += 2;
        } else
            decoded += url[i];
    }
    // Searched after decoding, so an escaped comma ends the header too. Without a comma the
    // content is empty.
    const std::size_t comma = decoded.find(',');
    if (comma == std::string::npos)
        return {};
    const std::string_view header = std::string_view(decoded).substr(0, comma);
    if (!ContainsIgnoringCase(header, ";base64"))
        return decoded.substr(comma + 1);
    return FromBase64(std::string_view(decoded).substr(comma + 1));
}

std::string Base64(std::string_view bytes) {
    std::string text;
    // Exact size, as every group begun takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        // Missing bytes of the last group count as zero, and count bytes need count + 1 digits,
        // the rest being '='. One byte 0x4D makes the group 0x4D0000, whose digits 19 and 16 give
        // "TQ==".
        for (std::size_t j = 0; j < 3; ++j)
            group = group << 8 | (j < count ? static_cast<unsigned char>(bytes[i + j]) : 0u);
        for (std::size_t j = 0; j < 4; ++j)
            text += j <= count ? kBase64Alphabet[(group >> (18 - 6 * j)) & 0x3F] : '=';
    }
    return text;
}

std::string FromBase64(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    std::uint32_t group = 0;
    int bits = 0;
    for (char c : text) {
        const std::size_t value = kBase64Alphabet.find(c);
        if (value == std::string_view::npos)
            continue;
        // Bits already used drop off the top of the unsigned group; only the lowest `bits` are
        // still to be written. For "TQ==", 19 << 6 | 16 is 1232 with 12 bits, and 1232 >> 4 gives
        // 77, the byte 0x4D. The 4 bits left over are dropped at the end.
        group = group << 6 | static_cast<std::uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>((group >> bits) & 0xFF);
        }
    }
    return bytes;
}

} // namespace platform::office
