// SPDX-License-Identifier: AGPL-3.0-or-later
#include "app/DecimalArgument.h"

#include <gtest/gtest.h>

namespace {

// Checks ReadDecimalArgument against a table of texts: leading blanks are skipped, one sign is
// accepted, digits are read up to the first other character, and values beyond 32 bits stop at the
// nearest limit. Text with no leading number gives 0, as does a null pointer.
struct DecimalCase {
    const wchar_t* text;
    std::int32_t expected;
};

TEST(DecimalArgumentTest, ReadsAsTheCommandLineDoes) {
    // The lowest value is spelt -2147483647 - 1 because 2147483648 does not fit in a 32-bit int
    // before it is negated.
    const DecimalCase cases[] = {
        {L"150", 150},
        {L"  \t150", 150},
        {L"+7", 7},
        {L"-1", -1},
        {L"-0", 0},
        {L"150dpi", 150},
        {L"12 34", 12},
        {L"abc", 0},
        {L"", 0},
        {L"-", 0},
        {L"+-3", 0},
        {L" - 3", 0},
        {L"2147483647", 2147483647},
        {L"2147483648", 2147483647},
        {L"99999999999999999999999", 2147483647},
        {L"-2147483648", -2147483647 - 1},
        {L"-2147483649", -2147483647 - 1},
        {L"-99999999999999999999999", -2147483647 - 1},
        {L"0000000000000000000000042", 42},
        {L"\x0663", 0}, // a non-ASCII digit is not a digit here
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadDecimalArgument(c.text), c.expected) << "text: \"" << c.text << '"';
    EXPECT_EQ(ReadDecimalArgument(nullptr), 0);
}

} // namespace
