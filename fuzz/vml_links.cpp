// SPDX-License-Identifier: AGPL-3.0-or-later
// The loose scan of VML drawings that no XML parser reads, on the fuzzer's bytes.
#include "platform/libreoffice/document/VmlLinks.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::office::VmlMayLeadOut(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
