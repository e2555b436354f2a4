// SPDX-License-Identifier: AGPL-3.0-or-later
// What a PDF's first bytes say to Ghostscript, and the object count its last trailer states, on
// the fuzzer's bytes: the two reads of a PDF made before anything parses it.
#include "ScratchFolder.h"
#include "platform/ghostscript/request/PdfHeader.h"
#include "platform/ghostscript/shares/PdfPageCount.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

using platform::ghostscript::kPdfHeaderWindow;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = ScratchFile("document.pdf");
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // A PDF to Ghostscript has its header among the bytes read, whatever else they hold.
    if (platform::ghostscript::StartsAsPdf(bytes) &&
        bytes.substr(0, kPdfHeaderWindow).find("%PDF-") == std::string_view::npos)
        std::abort();
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // A count of more digits than any file holds is none.
    const std::optional<long long> objects = platform::ghostscript::StatedObjectCount(path);
    if (objects && (*objects < 0 || *objects >= 1'000'000'000'000))
        std::abort();
    return 0;
}
