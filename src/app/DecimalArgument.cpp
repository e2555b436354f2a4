// SPDX-License-Identifier: AGPL-3.0-or-later
#include "app/DecimalArgument.h"

#include <cwctype>
#include <limits>

// Parses the text by hand in one pass, gathering the digits in 64 bits and clamping to 32 bits
// only at the end. A null pointer reads as 0.
std::int32_t ReadDecimalArgument(const wchar_t* text) {
    if (text == nullptr)
        return 0;
    while (std::iswspace(static_cast<wint_t>(*text)))
        ++text;
    bool negative = false;
    if (*text == L'+' || *text == L'-')
        negative = *text++ == L'-';
    // Accumulate the magnitude with room above the 32-bit range, stopping once it is beyond it.
    constexpr std::int64_t kBeyond = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 2;
    std::int64_t magnitude = 0;
    for (; *text >= L'0' && *text <= L'9'; ++text) {
        // Further digits are still consumed but no longer added. The largest magnitude reachable
        // is 2147483648 * 10 + 9 = 21474836489, well inside 64 bits.
        if (magnitude < kBeyond)
            magnitude = magnitude * 10 + (*text - L'0');
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}
