// SPDX-License-Identifier: AGPL-3.0-or-later
#include "raster/WideToAnsi.h"

#include <gtest/gtest.h>

namespace {

// Pins WideToAnsi to UTF-8 output, with null and empty text both giving an empty string.
TEST(WideToAnsiTest, NarrowsToTheAnsiCodePage) {
    EXPECT_EQ(WideToAnsi(nullptr), "");
    EXPECT_EQ(WideToAnsi(L""), "");
    EXPECT_EQ(WideToAnsi(L"plain"), "plain");
    // The literal is split because \x9F would otherwise take the following e as a further hex
    // digit.
    EXPECT_EQ(WideToAnsi(L"Größe 报告"), "Gr\xC3\xB6\xC3\x9F"
                                         "e \xE6\x8A\xA5\xE5\x91\x8A");
}

} // namespace
