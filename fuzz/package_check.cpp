// SPDX-License-Identifier: AGPL-3.0-or-later
// The package check on a document of the fuzzer's bytes, as the copy LibreOffice would open.
#include "ScratchFolder.h"
#include "platform/libreoffice/document/PackageLinks.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string document = ScratchFile("document.docx");
    {
        std::ofstream file(document, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // In this process, without limits of its own: the fuzzer's tell a crash, a hang or a leak.
    platform::office::RemoveOutwardLinksHere(document);
    return 0;
}
