// SPDX-License-Identifier: AGPL-3.0-or-later
// The streaming rewriter on a part of the fuzzer's bytes: whatever it writes back must read as a
// part without links out. The same bytes as one of a package's lists of parts.
#include "platform/libreoffice/document/PartTypes.h"
#include "platform/libreoffice/document/XmlLinks.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using platform::office::RemoveOutwardLinks;
using platform::office::XmlLinks;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string part(reinterpret_cast<const char*>(data), size);
    platform::office::PartTypes types;
    if (types.Read(part) && types.ClaimsXml("word/media/image1.svg"))
        types.IsMain("word/document.xml");
    platform::office::LeadsOutOfPackage(part);
    if (RemoveOutwardLinks(part) != XmlLinks::Removed)
        return 0;
    // A rewritten part is well-formed, declares nothing and leads nowhere.
    if (RemoveOutwardLinks(part) != XmlLinks::None)
        std::abort();
    return 0;
}
