// SPDX-License-Identifier: AGPL-3.0-or-later
// The package check on a document of the fuzzer's bytes, as the copy LibreOffice would open.
#include "platform/libreoffice/document/PackageLinks.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// A folder of the fuzzer's own for the copy and the check's files beside it.
const std::string& Document() {
    static const std::string path = [] {
        std::string folder = "/tmp/pagecast-fuzz-XXXXXX";
        if (::mkdtemp(folder.data()) == nullptr)
            std::abort();
        return folder + "/document.docx";
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream file(Document(), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // No time limit of its own: the fuzzer's is the one that tells a hang.
    platform::office::RemoveOutwardLinksFromDocument(Document(), std::chrono::milliseconds(0));
    return 0;
}
