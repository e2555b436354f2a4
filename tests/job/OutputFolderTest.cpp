// SPDX-License-Identifier: AGPL-3.0-or-later
#include "job/OutputFolder.h"

#include <gtest/gtest.h>

namespace {

// Checks that NormaliseFolder adds a slash only where none ends the path, treats a backslash as an
// ordinary character and leaves an empty path empty.
TEST(OutputFolderTest, OutputFolderGetsOneTrailingSeparator) {
    EXPECT_EQ(NormaliseFolder(L"/pages"), L"/pages/");
    EXPECT_EQ(NormaliseFolder(L"/pages/"), L"/pages/");
    EXPECT_EQ(NormaliseFolder(L"/pages\\"), L"/pages\\/");
    EXPECT_EQ(NormaliseFolder(L"/"), L"/");
    EXPECT_EQ(NormaliseFolder(L""), L"");
}

} // namespace
