// SPDX-License-Identifier: AGPL-3.0-or-later
// Markup text read as HTML and XML parsers read it, for the passes that look for links in it:
// character references decoded, whatever they spell.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::office {

bool IsMarkupSpace(char c);

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix);

// The text with its character references decoded: numeric ones with or without their semicolon,
// as HTML takes them, and the named ones that stand for ASCII. Anything beyond ASCII reads as
// 0x80: no URL's scheme or base64 is made of it.
std::string DecodeReferences(std::string_view text);

// Where `word` (lower case) ends when the text at `at` spells it in any case, however its
// characters are written; 0 when it does not.
std::size_t SpelledAt(std::string_view text, std::size_t at, std::string_view word);

} // namespace platform::office
