// SPDX-License-Identifier: AGPL-3.0-or-later
// Whether a part begins as markup, read as an XML parser reads its first bytes: in the encoding
// libxml2 detects from them (a byte-order mark, or `<` or `<?` in UTF-16, UCS-4 or EBCDIC), past
// white space, a `<` that opens a tag. LibreOffice's parsers read such a part; any other they
// refuse at its first character, whatever follows it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::office {

enum class Start {
    Undecided, // only white space so far
    Markup,
    Other, // binary, text, or a mark followed by no markup
};

class MarkupStart {
public:
    // Takes the part's next bytes; Undecided until they tell.
    Start Feed(std::string_view bytes);
    // What the bytes fed until the part's end tell.
    Start End();

private:
    // Takes the encoding from the first bytes; false when they tell without more.
    bool Detect();
    Start Bytes(std::string_view bytes);
    Start Unit(std::uint32_t unit);

    Start m_verdict = Start::Undecided;
    std::string m_head; // the first bytes, until they tell the encoding
    std::size_t m_width = 0;
    bool m_bigEndian = false;
    std::uint32_t m_unit = 0; // the code unit being read
    std::size_t m_unitBytes = 0;
    bool m_inTag = false;
    std::size_t m_tagUnits = 0;
};

} // namespace platform::office
