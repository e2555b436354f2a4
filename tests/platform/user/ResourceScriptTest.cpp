// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/user/ResourceScript.h"

#include <gtest/gtest.h>

namespace {

// Feeds four malformed resource scripts, among them a dialog short of one number, an unclosed
// caption and an undeclared control id, to the parser and expects ResourceScriptError from each.
TEST(ResourceScriptTest, MistakesAreReported) {
    const char* scripts[] = {
        "1 DIALOGEX 0, 0, 10\nBEGIN\nEND\n",
        "1 DIALOGEX 0, 0, 10, 10\nCAPTION \"open\nBEGIN\nEND\n",
        "1 DIALOGEX 0, 0, 10, 10\nBEGIN\nPUSHBUTTON \"x\",IDC_NOWHERE,0,0,1,1\nEND\n",
        "1 BITMAP \"x.bmp\"\n",
    };
    for (const char* script : scripts)
        EXPECT_THROW(platform::ParseResourceScript(script, ""), platform::ResourceScriptError)
            << script;
}

} // namespace
