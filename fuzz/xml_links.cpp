// SPDX-License-Identifier: AGPL-3.0-or-later
// The streaming rewriter on a part of the fuzzer's bytes: whatever it writes back must read as a
// part without links out. The same bytes as one of a package's lists of parts, and as a list of
// relationships and the part they belong to, whose hyperlinks are told from other uses.
#include "platform/libreoffice/document/PartTypes.h"
#include "platform/libreoffice/document/XmlLinks.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using platform::office::RemoveOutwardLinks;
using platform::office::XmlLinks;

namespace {

class BytesPart final : public platform::office::XmlPart {
public:
    explicit BytesPart(const std::string& bytes) : m_bytes(bytes) {}
    bool Open() override {
        m_at = 0;
        return true;
    }
    long Read(char* buffer, std::size_t size) override {
        const std::size_t count = std::min(size, m_bytes.size() - m_at);
        std::memcpy(buffer, m_bytes.data() + m_at, count);
        m_at += count;
        return static_cast<long>(count);
    }

private:
    const std::string& m_bytes;
    std::size_t m_at = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string part(reinterpret_cast<const char*>(data), size);
    platform::office::PartTypes types;
    if (types.Read(part) && types.ClaimsXml("word/media/image1.svg"))
        types.IsMain("word/document.xml");
    platform::office::LeadsOutOfPackage(part);
    BytesPart bytes(part);
    const platform::office::RelationshipIds candidates = platform::office::OutwardHyperlinks(bytes);
    // Only candidates are ever kept.
    for (const std::string& id : platform::office::ClickedOnly(bytes, candidates))
        if (!candidates.contains(id))
            std::abort();
    if (RemoveOutwardLinks(part) != XmlLinks::Removed)
        return 0;
    // A rewritten part is well-formed, declares nothing and leads nowhere.
    if (RemoveOutwardLinks(part) != XmlLinks::None)
        std::abort();
    return 0;
}
