// SPDX-License-Identifier: AGPL-3.0-or-later
#include "raster/WideToAnsi.h"

#include "platform/kernel/TextConversion.h"

#include <new>
#include <vector>

std::string WideToAnsi(const wchar_t* text) {
    if (text == nullptr)
        return {};
    // The length -1 includes the terminator, so even an empty text needs at least 1, and 0 can
    // only mean failure.
    const int needed = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (needed <= 0)
        return {};
    try {
        std::vector<char> buffer(static_cast<std::size_t>(needed) + 1, '\0');
        WideCharToMultiByte(CP_ACP, 0, text, -1, buffer.data(), needed, nullptr, nullptr);
        // Reading up to the terminator keeps the spare zero bytes out of the result.
        return std::string(buffer.data());
    } catch (const std::bad_alloc&) {
        return {};
    }
}
