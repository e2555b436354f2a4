// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/document/MarkupStart.h"

#include <algorithm>
#include <libxml/encoding.h>

namespace platform::office {
namespace {

// The bytes libxml2 looks at to tell the encoding.
constexpr std::size_t kHead = 4;
// How far into the first tag control characters are looked for: binary data that happens to
// start with `<` (an obfuscated font, a property blob) has one within a few bytes, and a parser
// stops at it before it reports anything.
constexpr std::size_t kTagUnits = 512;

bool IsSpace(std::uint32_t unit) {
    return unit == ' ' || unit == '\t' || unit == '\r' || unit == '\n';
}

} // namespace

Start MarkupStart::Unit(std::uint32_t unit) {
    if (!m_inTag) {
        if (IsSpace(unit))
            return Start::Undecided;
        if (unit != '<')
            return Start::Other;
        m_inTag = true;
        return Start::Undecided;
    }
    if (unit == '>' || ++m_tagUnits > kTagUnits)
        return Start::Markup;
    return unit < ' ' && !IsSpace(unit) ? Start::Other : Start::Undecided;
}

bool MarkupStart::Detect() {
    const auto* head = reinterpret_cast<const unsigned char*>(m_head.data());
    std::size_t mark = 0;
    switch (xmlDetectCharEncoding(head, static_cast<int>(m_head.size()))) {
    case XML_CHAR_ENCODING_UTF8:
        mark = m_head.starts_with("\xEF\xBB\xBF") ? 3 : 0;
        m_width = 1;
        break;
    case XML_CHAR_ENCODING_UTF16LE:
    case XML_CHAR_ENCODING_UTF16BE:
        m_bigEndian = head[0] == 0xFE || head[0] == 0x00;
        mark = head[0] == 0xFE || head[0] == 0xFF ? 2 : 0;
        m_width = 2;
        break;
    case XML_CHAR_ENCODING_UCS4LE:
    case XML_CHAR_ENCODING_UCS4BE:
        m_bigEndian = head[0] == 0x00;
        m_width = 4;
        break;
    case XML_CHAR_ENCODING_NONE:
        m_width = 1;
        break;
    default:
        // EBCDIC and the unusual orders of UCS-4 are told by a `<` of their own, and the parser
        // reads on in them.
        m_verdict = Start::Markup;
        return false;
    }
    m_verdict = Bytes(std::string_view(m_head).substr(mark));
    return m_verdict == Start::Undecided;
}

Start MarkupStart::Bytes(std::string_view bytes) {
    for (const char c : bytes) {
        const auto byte = static_cast<std::uint32_t>(static_cast<unsigned char>(c));
        m_unit = m_bigEndian ? m_unit << 8 | byte : m_unit | byte << (8 * m_unitBytes);
        if (++m_unitBytes < m_width)
            continue;
        const Start start = Unit(m_unit);
        m_unit = 0;
        m_unitBytes = 0;
        if (start != Start::Undecided)
            return start;
    }
    return Start::Undecided;
}

Start MarkupStart::Feed(std::string_view bytes) {
    if (m_verdict != Start::Undecided)
        return m_verdict;
    if (m_width == 0) {
        const std::size_t taken = std::min(bytes.size(), kHead - m_head.size());
        m_head.append(bytes.substr(0, taken));
        bytes.remove_prefix(taken);
        if (m_head.size() < kHead || !Detect())
            return m_verdict;
    }
    return m_verdict = Bytes(bytes);
}

Start MarkupStart::End() {
    // Fewer bytes than tell the encoding are read as libxml2 reads them.
    if (m_verdict == Start::Undecided && m_width == 0)
        Detect();
    if (m_verdict == Start::Undecided)
        // Only white space, or a tag that the part ends in, which the parser reports.
        m_verdict = m_inTag ? Start::Markup : Start::Other;
    return m_verdict;
}

} // namespace platform::office
