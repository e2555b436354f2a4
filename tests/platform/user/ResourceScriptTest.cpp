// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/user/ResourceScript.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Blocks nested beyond any version resource's: without a limit, the stack ran out.
std::string DeepBlocks(int depth) {
    std::string script = "1 VERSIONINFO\nBEGIN\n";
    for (int i = 0; i < depth; ++i)
        script += "BLOCK \"b\"\nBEGIN\n";
    // Runs once more than the loop above, since the VERSIONINFO has a BEGIN of its own: depth 16
    // writes 17 END lines. The script is thus balanced, and only its depth can be at fault.
    for (int i = 0; i <= depth; ++i)
        script += "END\n";
    return script;
}

TEST(ResourceScriptTest, MistakesAreReported) {
    const std::string scripts[] = {
        "1 DIALOGEX 0, 0, 10\nBEGIN\nEND\n",
        "1 DIALOGEX 0, 0, 10, 10\nCAPTION \"open\nBEGIN\nEND\n",
        "1 DIALOGEX 0, 0, 10, 10\nBEGIN\nPUSHBUTTON \"x\",IDC_NOWHERE,0,0,1,1\nEND\n",
        "1 BITMAP \"x.bmp\"\n",
        DeepBlocks(17),
        DeepBlocks(200'000),
    };
    for (const std::string& script : scripts)
        EXPECT_THROW(platform::ParseResourceScript(script, ""), platform::ResourceScriptError)
            << script.substr(0, 80);
    // Together with the 17 above, this pins the limit: 16 nested blocks parse, one more throws.
    EXPECT_NO_THROW(platform::ParseResourceScript(DeepBlocks(16), ""));
}

} // namespace
