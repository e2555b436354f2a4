// SPDX-License-Identifier: AGPL-3.0-or-later
// Pictures, frames and style sheets that HTML, WordML and Flat ODF link to (InlinePictures.h).
// HTML's import draws a body's background, an embedded object and a frame from a file whatever
// the profile says, and WordML's draws a linked picture. Attributes are read as loosely as a
// forgiving HTML parser reads them, in any element, so that whatever the import takes for one is
// found; only a hyperlink's target stays.
#include "platform/libreoffice/document/InlinePictures.h"
#include "platform/libreoffice/document/MarkupText.h"
#include "platform/libreoffice/document/XmlLinks.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <iterator>
#include <optional>
#include <vector>

namespace platform::office {
namespace {

// Attributes that name something loaded or drawn, in HTML, VML and OpenDocument (by their local
// names), and the base that relative references are resolved against.
constexpr std::array<std::string_view, 16> kUrlAttributes = {
    "src",    "href",    "background", "data", "codebase", "code",       "lowsrc", "dynsrc",
    "poster", "archive", "base",       "url",  "classid",  "image-data", "usemap", "sourcefile"};

bool IsNameCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ':' || c == '.' ||
           c == '-';
}

std::string LocalName(std::string_view name) {
    if (const std::size_t colon = name.rfind(':'); colon != std::string_view::npos)
        name.remove_prefix(colon + 1);
    std::string lowered(name);
    for (char& c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

// The element whose tag holds the attribute at `at`, as a parser that ends a tag at its first
// `>` reads it: the name after the last `<` before it.
std::string ElementBefore(std::string_view text, std::size_t at) {
    const std::size_t open = text.rfind('<', at);
    if (open == std::string_view::npos)
        return {};
    std::size_t start = open + 1;
    while (start < at && (text[start] == '/' || IsMarkupSpace(text[start])))
        ++start;
    std::size_t end = start;
    while (end < at && IsNameCharacter(text[end]))
        ++end;
    return LocalName(text.substr(start, end - start));
}

// The tags of the text as a parser that knows quotes reads them: where each starts and ends,
// and its element's name.
struct Tag {
    std::size_t start, end;
    std::string element;
};
std::vector<Tag> TagsOf(std::string_view text) {
    std::vector<Tag> tags;
    for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at)) {
        if (text.substr(at).starts_with("<!--")) {
            const std::size_t end = text.find("-->", at + 4);
            at = end == std::string_view::npos ? text.size() : end + 3;
            continue;
        }
        std::size_t name = at + 1;
        if (name < text.size() && text[name] == '/')
            ++name;
        std::size_t end = name;
        while (end < text.size() && IsNameCharacter(text[end]))
            ++end;
        if (end == name) {
            ++at;
            continue;
        }
        const std::string element = LocalName(text.substr(name, end - name));
        char quote = '\0';
        while (end < text.size() && (quote != '\0' || text[end] != '>')) {
            if (quote == '\0' && (text[end] == '"' || text[end] == '\''))
                quote = text[end];
            else if (text[end] == quote)
                quote = '\0';
            ++end;
        }
        tags.push_back({at, end, element});
        at = end;
    }
    return tags;
}

std::string ElementAround(const std::vector<Tag>& tags, std::size_t at) {
    const auto after =
        std::upper_bound(tags.begin(), tags.end(), at,
                         [](std::size_t offset, const Tag& tag) { return offset < tag.start; });
    if (after == tags.begin() || std::prev(after)->end < at)
        return {};
    return std::prev(after)->element;
}

// Whether a linked reference leads out of the document, as a package's would. Inlined data is
// the pictures' own pass's; WordML names its inlined pictures `wordml://`; CSS escapes may spell
// anything.
bool LinkLeadsOut(std::string_view reference) {
    while (!reference.empty() && static_cast<unsigned char>(reference.front()) <= ' ')
        reference.remove_prefix(1);
    if (StartsWithIgnoringCase(reference, "data:") || StartsWithIgnoringCase(reference, "wordml:"))
        return false;
    return reference.find('\\') != std::string_view::npos || LeadsOutOfPackage(reference);
}

// A value that starts after blanks at `from`: quoted, up to its closing quote; else up to one of
// `stops`. Its bounds, and whether it was quoted; none where only blanks are left.
struct ValueSpan {
    std::size_t start;
    std::size_t end;
    bool quoted;
};
std::optional<ValueSpan> ValueAfter(std::string_view text, std::size_t from, const char* stops) {
    std::size_t start = from;
    while (start < text.size() && IsMarkupSpace(text[start]))
        ++start;
    if (start >= text.size())
        return std::nullopt;
    const bool quoted = text[start] == '"' || text[start] == '\'';
    std::size_t end = quoted ? text.find(text[start], start + 1) : text.find_first_of(stops, start);
    if (end == std::string_view::npos)
        end = text.size();
    return ValueSpan{quoted ? start + 1 : start, end, quoted};
}

// An unquoted value becomes a fragment, which brings no quote into the text around it.
void EmptyIfOut(std::string_view text, std::size_t start, std::size_t end, bool quoted,
                PictureScan& scan) {
    if (LinkLeadsOut(DecodeReferences(text.substr(start, end - start))))
        scan.edits.push_back({start, end - start, quoted ? "" : "#"});
}

void CheckAttributes(std::string_view text, PictureScan& scan) {
    const std::vector<Tag> tags = TagsOf(text);
    for (std::size_t equals = text.find('='); equals != std::string_view::npos;
         equals = text.find('=', equals + 1)) {
        std::size_t nameEnd = equals;
        while (nameEnd > 0 && IsMarkupSpace(text[nameEnd - 1]))
            --nameEnd;
        std::size_t nameStart = nameEnd;
        while (nameStart > 0 && IsNameCharacter(text[nameStart - 1]))
            --nameStart;
        const std::string name = LocalName(text.substr(nameStart, nameEnd - nameStart));
        bool url = false;
        for (std::string_view candidate : kUrlAttributes)
            url |= name == candidate;
        if (!url)
            continue;
        if (name == "href") {
            // Followed only when clicked, when both ways of reading the tags agree that it is a
            // hyperlink's.
            const std::string before = ElementBefore(text, nameStart);
            const std::string around = ElementAround(tags, nameStart);
            if ((before == "a" || before == "area") && before == around)
                continue;
        }
        const auto value = ValueAfter(text, equals + 1, " \t\r\n\f>");
        if (!value)
            break;
        const auto [start, end, quoted] = *value;
        EmptyIfOut(text, start, end, quoted, scan);
        equals = std::max(equals, end == text.size() ? end - 1 : end);
    }
}

// CSS's url() and @import, in style attributes and style sheets alike.
void CheckStyleUrls(std::string_view text, PictureScan& scan) {
    for (std::string_view keyword : {std::string_view("url("), std::string_view("@import")}) {
        for (std::size_t at = 0; at < text.size(); ++at) {
            const std::size_t after = SpelledAt(text, at, keyword);
            if (after == 0)
                continue;
            const auto value = ValueAfter(text, after, ") \t\r\n\f;\"'<>");
            if (!value)
                break;
            const auto [start, end, quoted] = *value;
            // `@import url(...)` is the other keyword's.
            if (keyword == "@import" && !quoted)
                continue;
            EmptyIfOut(text, start, end, true, scan);
            at = end;
        }
    }
}

} // namespace

PictureScan ScanMarkupLinks(std::string_view text) {
    PictureScan scan;
    CheckAttributes(text, scan);
    CheckStyleUrls(text, scan);
    return scan;
}

} // namespace platform::office
