// SPDX-License-Identifier: AGPL-3.0-or-later
// What a file's or a part's first bytes say it is, on the fuzzer's bytes: a part's start must tell
// the same however its bytes arrive.
#include "ScratchFolder.h"
#include "platform/libreoffice/document/FileSniff.h"
#include "platform/libreoffice/document/MarkupStart.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

using platform::office::MarkupStart;
using platform::office::Start;

namespace {

Start Told(std::string_view bytes, std::size_t piece) {
    MarkupStart start;
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        if (const Start told = start.Feed(bytes.substr(at, piece)); told != Start::Undecided)
            return told;
    return start.End();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = ScratchFile("file");
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const Start whole = Told(bytes, bytes.size() + 1);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{512}})
        if (Told(bytes, piece) != whole)
            std::abort();
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    platform::office::LooksLikeText(path);
    platform::office::StartsAsPackage(path);
    platform::office::HasPackageExtension(std::string(bytes));
    return 0;
}
