// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/ghostscript/request/PdfHeader.h"

namespace platform::ghostscript {

bool StartsAsPdf(std::string_view head) {
    head = head.substr(0, kPdfHeaderWindow);
    std::size_t start = 0;
    while (start < head.size() && static_cast<unsigned char>(head[start]) <= ' ')
        ++start;
    // Ghostscript looks 1023 bytes on from the first that is not blank.
    const std::string_view looked = head.substr(start, kPdfHeaderWindow - 1);
    if (looked.starts_with("%!") || looked.starts_with("%%"))
        return false;
    const std::size_t header = looked.find("%PDF-");
    return header != std::string_view::npos &&
           looked.substr(0, header).find("%!PS") == std::string_view::npos;
}

} // namespace platform::ghostscript
