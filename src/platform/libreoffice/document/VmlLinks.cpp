// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/document/VmlLinks.h"

#include "platform/libreoffice/document/XmlLinks.h"

#include <array>
#include <cctype>
#include <string>

namespace platform::office {
namespace {

// VML's own attributes that name a picture or a target by URL, with those of XML and XLink.
constexpr std::array<std::string_view, 6> kUrlAttributes = {"href",  "src", "base",
                                                            "relid", "url", "data"};

// The colon counts as part of a name, so that a prefixed name is collected whole before
// VmlMayLeadOut drops its prefix.
bool IsNameCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ':' || c == '.' ||
           c == '-';
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string Lowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

// The value with its character and predefined entity references decoded; what a reference that
// cannot be decoded stands for is unknown, so it reads as a scheme.
std::string Decoded(std::string_view value) {
    std::string decoded;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '&') {
            decoded += value[i];
            continue;
        }
        const std::size_t end = value.find(';', i);
        // An ampersand with no semicolon after it cannot be decoded.
        if (end == std::string_view::npos)
            return "unknown:";
        const std::string_view name = value.substr(i + 1, end - i - 1);
        unsigned long code = 0;
        if (name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos")
            decoded += name == "amp" ? '&' : name == "lt" ? '<' : name == "gt" ? '>' : '"';
        else if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            // "&#104;" and "&#x68;" both give "h", so "&#104;ttp:" reads as "http:". Without
            // digits, as in "&#x;", or with a number too large, stoul throws and VmlMayLeadOut
            // takes that as leading out.
            code = std::stoul(std::string(name.substr(hex ? 2 : 1)), nullptr, hex ? 16 : 10);
            // Only what changes how a URL reads matters: ASCII.
            decoded += code < 0x80 ? static_cast<char>(code) : '?';
        } else
            return "unknown:";
        // Resumes after the semicolon, so decoded text is not decoded again: "&amp;#58;" becomes
        // "&#58;", not a colon.
        i = end;
    }
    return decoded;
}

} // namespace

// Searches the markup as plain text instead of parsing it, because it is asked about drawings the
// XML parser could not read. Whatever it cannot make out counts as leading out, and the caller
// then refuses the document.
bool VmlMayLeadOut(std::string_view markup) {
    const std::string lowered = Lowered(markup);
    // Such declarations can define entities or default attribute values that the search for equals
    // signs below would not see.
    if (lowered.find("<!entity") != std::string::npos ||
        lowered.find("<!attlist") != std::string::npos ||
        lowered.find("<!doctype") != std::string::npos)
        return true;
    // Every equals sign is tried, even one inside a value or in text, so a URL may be reported
    // where no attribute stands, but none is passed over for its position.
    for (std::size_t equals = markup.find('='); equals != std::string_view::npos;
         equals = markup.find('=', equals + 1)) {
        // The name is read backwards from the equals sign: in `o:href = "x"` the space is skipped,
        // "o:href" collected and "href" compared.
        std::size_t nameEnd = equals;
        while (nameEnd > 0 && IsSpace(markup[nameEnd - 1]))
            --nameEnd;
        std::size_t nameStart = nameEnd;
        while (nameStart > 0 && IsNameCharacter(markup[nameStart - 1]))
            --nameStart;
        std::string name = Lowered(markup.substr(nameStart, nameEnd - nameStart));
        if (const std::size_t colon = name.rfind(':'); colon != std::string::npos)
            name.erase(0, colon + 1);
        bool url = false;
        for (std::string_view candidate : kUrlAttributes)
            url |= name == candidate;
        if (!url)
            continue;
        std::size_t start = equals + 1;
        while (start < markup.size() && IsSpace(markup[start]))
            ++start;
        if (start == markup.size())
            break;
        std::size_t end;
        if (markup[start] == '"' || markup[start] == '\'') {
            end = markup.find(markup[start], start + 1);
            // A quote that never closes leaves the extent of the value unknown.
            if (end == std::string_view::npos)
                return true;
            ++start;
        } else {
            // A value without quotes runs to the next white space, ">" or the end of the markup.
            end = start;
            while (end < markup.size() && !IsSpace(markup[end]) && markup[end] != '>')
                ++end;
        }
        try {
            if (LeadsOutOfPackage(Decoded(markup.substr(start, end - start))))
                return true;
        } catch (...) {
            return true; // a reference that is no number
        }
    }
    return false;
}

} // namespace platform::office
