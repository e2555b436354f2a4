// SPDX-License-Identifier: AGPL-3.0-or-later
// Pictures in RTF (InlinePictures.h). LibreOffice's RTF import gathers the text of a `\pict`
// group, decodes it from hex and tells the picture's format by its bytes, whatever blip the
// group names: any picture may be an SVG.
#include "platform/libreoffice/document/InlinePictures.h"
#include "platform/libreoffice/document/PictureLinks.h"

#include <cctype>
#include <cstdlib>

namespace platform::office {
namespace {

// What one open group is to the pictures.
struct Group {
    bool picture = false;   // its text is a picture's data
    bool inPicture = false; // within a picture group, without a destination of its own
    bool first = true;      // nothing read in it yet
    std::vector<std::pair<std::size_t, std::size_t>> runs; // its data's text, as [start, end)
    std::string binary;                                    // or the bytes of `\bin`
    bool hasBinary = false;
};

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

std::string Hex(std::string_view bytes) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (char c : bytes) {
        text += kDigits[static_cast<unsigned char>(c) >> 4];
        text += kDigits[static_cast<unsigned char>(c) & 0xF];
    }
    return text;
}

class RtfScan {
public:
    explicit RtfScan(std::string_view text) : m_text(text) {}

    PictureScan Run() {
        m_groups.emplace_back();
        for (std::size_t at = 0; at < m_text.size() && m_scan.refusal.empty();) {
            const char c = m_text[at];
            if (c == '{') {
                Group group;
                group.inPicture = Top().picture || Top().inPicture;
                m_groups.push_back(group);
                ++at;
            } else if (c == '}') {
                Close();
                ++at;
            } else if (c == '\\')
                at = Control(at);
            else {
                Text(at);
                ++at;
            }
        }
        return std::move(m_scan);
    }

private:
    Group& Top() { return m_groups.back(); }

    void Refuse(const char* why) {
        if (m_scan.refusal.empty())
            m_scan.refusal = why;
    }

    void Text(std::size_t at) {
        Group& group = Top();
        const char c = m_text[at];
        group.first = false;
        if (group.picture) {
            if (!group.runs.empty() && group.runs.back().second == at)
                ++group.runs.back().second;
            else
                group.runs.emplace_back(at, at + 1);
        } else if (group.inPicture && c != ' ' && c != '\r' && c != '\n' && c != '\t')
            // The import may take it as the picture's; Office writes none.
            Refuse("an RTF picture holds text in a group of its own");
    }

    // A control word or symbol at `at`; where what follows it starts.
    std::size_t Control(std::size_t at) {
        Group& group = Top();
        const bool first = group.first;
        group.first = false;
        std::size_t i = at + 1;
        if (i >= m_text.size())
            return i;
        if (!std::isalpha(static_cast<unsigned char>(m_text[i]))) {
            if (m_text[i] == '*' && first)
                group.inPicture = false; // a destination of its own, which the import skips
            else if (m_text[i] == '\r' || m_text[i] == '\n')
                ; // a paragraph mark
            else if (group.picture || group.inPicture)
                Refuse("an RTF picture holds escaped characters");
            return i + 1;
        }
        const std::size_t word = i;
        while (i < m_text.size() && std::isalpha(static_cast<unsigned char>(m_text[i])))
            ++i;
        const std::string_view name = m_text.substr(word, i - word);
        const std::size_t number = i;
        if (i < m_text.size() && m_text[i] == '-')
            ++i;
        while (i < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[i])))
            ++i;
        const std::string_view parameter = m_text.substr(number, i - number);
        if (i < m_text.size() && m_text[i] == ' ')
            ++i;
        if (name == "pict" || name == "svgblip") {
            group.picture = true;
            group.inPicture = false;
        } else if (name == "bin") {
            const long count = std::strtol(std::string(parameter).c_str(), nullptr, 10);
            const std::size_t length =
                std::min(m_text.size() - i, static_cast<std::size_t>(std::max(0l, count)));
            if (group.picture) {
                group.binary.append(m_text.substr(i, length));
                group.hasBinary = true;
            }
            return i + length;
        } else if ((name == "u" || name == "uc") && (group.picture || group.inPicture))
            Refuse("an RTF picture holds escaped characters");
        return i;
    }

    void Close() {
        if (m_groups.size() == 1)
            return; // an unbalanced brace: the import reads on
        Group group = std::move(Top());
        m_groups.pop_back();
        if (!group.picture)
            return;
        if (group.hasBinary) {
            std::string picture = group.binary;
            if (RemoveOutwardLinksFromPicture(picture) != XmlLinks::None)
                Refuse("an RTF picture in binary data links out or cannot be checked");
            return;
        }
        std::string picture;
        int high = -1;
        for (const auto& [start, end] : group.runs)
            for (char c : m_text.substr(start, end - start)) {
                if (c == ' ' || c == '\r' || c == '\n' || c == '\t')
                    continue;
                const int value = HexValue(c);
                if (value < 0) {
                    // The import gives the picture up here; what came before is checked.
                    Refuse("an RTF picture's data is not hex");
                    return;
                }
                if (high < 0)
                    high = value;
                else {
                    picture += static_cast<char>(high * 16 + value);
                    high = -1;
                }
            }
        switch (RemoveOutwardLinksFromPicture(picture)) {
        case XmlLinks::None:
            return;
        case XmlLinks::Malformed:
        case XmlLinks::Unreadable:
            Refuse("an RTF picture may be an SVG that cannot be checked for links");
            return;
        case XmlLinks::Removed:
            // The first run takes the cleaned picture; the others go.
            for (std::size_t i = 0; i < group.runs.size(); ++i) {
                const auto& [start, end] = group.runs[i];
                m_scan.edits.push_back({start, end - start, i == 0 ? Hex(picture) : ""});
            }
            return;
        }
    }

    std::string_view m_text;
    std::vector<Group> m_groups;
    PictureScan m_scan;
};

} // namespace

PictureScan ScanRtfPictures(std::string_view text) {
    PictureScan scan = RtfScan(text).Run();
    std::sort(scan.edits.begin(), scan.edits.end(),
              [](const PictureEdit& a, const PictureEdit& b) { return a.at < b.at; });
    return scan;
}

} // namespace platform::office
