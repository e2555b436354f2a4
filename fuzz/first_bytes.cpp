// SPDX-License-Identifier: AGPL-3.0-or-later
// What a file's or a part's first bytes say it is, on the fuzzer's bytes: a part's start must tell
// the same however its bytes arrive.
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

const std::string& File() {
    static const std::string path = [] {
        std::string folder = "/tmp/pagecast-fuzz-XXXXXX";
        if (::mkdtemp(folder.data()) == nullptr)
            std::abort();
        return folder + "/file";
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const Start whole = Told(bytes, bytes.size() + 1);
    for (std::size_t piece : {1, 3, 512})
        if (Told(bytes, piece) != whole)
            std::abort();
    {
        std::ofstream file(File(), std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    platform::office::LooksLikeText(File());
    platform::office::StartsAsPackage(File());
    platform::office::HasPackageExtension(std::string(bytes));
    return 0;
}
