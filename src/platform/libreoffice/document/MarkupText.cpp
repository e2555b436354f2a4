// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/document/MarkupText.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace platform::office {
namespace {

// Named references that stand for ASCII, in HTML 4 and 5 alike: one of them may spell a URL.
struct NamedCharacter {
    std::string_view name;
    char character;
};
constexpr std::array<NamedCharacter, 27> kNamedCharacters = {{
    {"amp", '&'},    {"lt", '<'},   {"gt", '>'},     {"quot", '"'},   {"apos", '\''},
    {"colon", ':'},  {"sol", '/'},  {"comma", ','},  {"period", '.'}, {"lpar", '('},
    {"rpar", ')'},   {"semi", ';'}, {"equals", '='}, {"plus", '+'},   {"num", '#'},
    {"percnt", '%'}, {"excl", '!'}, {"quest", '?'},  {"commat", '@'}, {"lowbar", '_'},
    {"dollar", '$'}, {"ast", '*'},  {"bsol", '\\'},  {"Tab", '\t'},   {"NewLine", '\n'},
    {"lsqb", '['},   {"rsqb", ']'},
}};

// One character as a parser that resolves character references reads it, and where the next
// starts. Anything beyond ASCII reads as 0x80: no URL's scheme or base64 is made of it.
struct Decoded {
    char character;
    std::size_t next;
};
// `at` must lie inside the text, as its character is read unchecked. The returned `next` is always
// past `at`, which is what lets the callers' loops end.
Decoded DecodeAt(std::string_view text, std::size_t at) {
    if (text[at] != '&')
        return {text[at], at + 1};
    std::size_t i = at + 1;
    if (i < text.size() && text[i] == '#') {
        ++i;
        const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
        if (hex)
            ++i;
        // Where the digits begin, so that a reference without any can be told below: `&#;` gives a
        // plain `&`, and reading goes on at the `#`.
        const std::size_t digits = i;
        unsigned long code = 0;
        while (i < text.size() && (hex ? std::isxdigit(static_cast<unsigned char>(text[i]))
                                       : std::isdigit(static_cast<unsigned char>(text[i])))) {
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
            // Capped one past the last Unicode code point, so a long run of digits cannot overflow
            // and wrap round to an ASCII value. `&#x6A;` goes 6, then 6 * 16 + 10 = 106, which is
            // `j`.
            code = std::min(0x110000ul,
                            code * (hex ? 16 : 10) +
                                static_cast<unsigned long>(c >= 'a' ? c - 'a' + 10 : c - '0'));
            ++i;
        }
        if (i == digits)
            return {'&', at + 1};
        // HTML takes a reference without its semicolon.
        if (i < text.size() && text[i] == ';')
            ++i;
        return {code < 0x80 ? static_cast<char>(code) : '\x80', i};
    }
    // Names match in any case and need no semicolon, so `&COLONx` reads as `:` and leaves the `x`
    // for the next call.
    for (const NamedCharacter& named : kNamedCharacters) {
        if (!StartsWithIgnoringCase(text.substr(i), named.name))
            continue;
        std::size_t next = i + named.name.size();
        if (next < text.size() && text[next] == ';')
            ++next;
        return {named.character, next};
    }
    return {'&', at + 1};
}

} // namespace

bool IsMarkupSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// Decodes once only: `&amp;#58;` becomes `&#58;`, not `:`.
std::string DecodeReferences(std::string_view text) {
    std::string decoded;
    // Enough for the whole result, since each step takes at least one character and adds exactly
    // one.
    decoded.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const Decoded one = DecodeAt(text, at);
        decoded += one.character;
        at = one.next;
    }
    return decoded;
}

// The end is a position in the text as written, not as decoded: `&#106;ava` at 0 spells `java` and
// gives 9. An empty word gives `at` itself.
std::size_t SpelledAt(std::string_view text, std::size_t at, std::string_view word) {
    std::size_t next = at;
    for (char expected : word) {
        if (next >= text.size())
            return 0;
        const Decoded one = DecodeAt(text, next);
        // Only the text's side is lowered, so a capital in `word` would never match.
        if (std::tolower(static_cast<unsigned char>(one.character)) != expected)
            return 0;
        next = one.next;
    }
    return next;
}

} // namespace platform::office
