// SPDX-License-Identifier: AGPL-3.0-or-later
#include "PathText.h"

#include <cstdio>
#include <cstring>

// Escapes text for a reader that would take some of its characters as syntax: a shell, a URL
// parser or a printf-like pattern. Each function walks the bytes once and returns a new string. In
// single quotes only the quote itself is special, so it is closed, escaped and reopened: it's
// becomes 'it'\''s'.
std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string FileUrl(const std::filesystem::path& path) {
    // A path segment's own characters: the unreserved ones, the sub-delimiters, ':' and '@'.
    constexpr const char* kKept = "-._~!$&'()*+,;=:@/";
    std::string url = "file://";
    for (const char byte : path.string()) {
        const auto c = static_cast<unsigned char>(byte);
        // strchr also finds the zero that ends kKept, so a zero byte is ruled out first.
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            (c != '\0' && std::strchr(kKept, c) != nullptr)) {
            url += static_cast<char>(c);
        } else {
            char escaped[4];
            // Works on bytes, not characters: a space becomes %20, and a two-byte UTF-8 letter
            // becomes two escapes.
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            url += escaped;
        }
    }
    return url;
}

std::string PercentDoubled(const std::string& text) {
    std::string doubled;
    for (const char c : text)
        doubled += c == '%' ? std::string("%%") : std::string(1, c);
    return doubled;
}
