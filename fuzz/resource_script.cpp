// SPDX-License-Identifier: AGPL-3.0-or-later
// The resource-script reader on a script of the fuzzer's bytes and, after the first NUL, its
// header: a script it cannot read is a ResourceScriptError, never anything else.
#include "platform/user/ResourceScript.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t end = bytes.find('\0');
    const std::string_view script = bytes.substr(0, end);
    const std::string_view header = end == std::string_view::npos ? "" : bytes.substr(end + 1);
    try {
        platform::ParseResourceScript(script, header);
    } catch (const platform::ResourceScriptError&) {
    }
    return 0;
}
