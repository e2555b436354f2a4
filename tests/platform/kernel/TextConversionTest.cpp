// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/kernel/TextConversion.h"
#include "platform/kernel/Utf8.h"

#include <gtest/gtest.h>

namespace {

TEST(TextConversionTest, AnsiCodePageIsUtf8WithTheTerminatorCounted) {
    const wchar_t* text = L"Bericht über 报告";
    // A length of -1 means the text runs to its terminator, which is then counted too; a null
    // buffer of size 0 only asks for the size. Here that is 20 bytes of UTF-8 and one more, 21.
    const int needed = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // Split in two because the "be" that follows would otherwise be read as more hex digits of the
    // escape.
    const std::string expected = "Bericht \xC3\xBC"
                                 "ber \xE6\x8A\xA5\xE5\x91\x8A";
    ASSERT_EQ(needed, static_cast<int>(expected.size()) + 1);
    std::string buffer(static_cast<std::size_t>(needed), 'x');
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, buffer.data(), needed, nullptr, nullptr),
              needed);
    EXPECT_EQ(std::string(buffer.c_str()), expected);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, buffer.data(), needed - 1, nullptr, nullptr),
              0)
        << "a buffer that is too small fails";
}

TEST(TextConversionTest, FileNameBytesSurviveTheRoundTrip) {
    // Stray Latin-1 bytes, bytes UTF-8 never uses, an encoded surrogate and a sequence cut short.
    // Linux file names may hold any of them, and a name changed on the way would no longer open
    // its file.
    const std::string names[] = {"plain",    "caf\xC3\xA9",  "latin1-\xE9t\xE9",
                                 "\xFF\xFE", "\xED\xA0\x80", "cut-\xE6\x8A"};
    for (const auto& name : names)
        EXPECT_EQ(platform::ToUtf8(platform::FromUtf8(name)), name);
}

TEST(TextConversionTest, UnpairedSurrogatesBecomeTheReplacementCharacter) {
    // The replacement is a plain question mark. The encoded surrogate in the test above still has
    // to come back byte for byte, so FromUtf8 cannot simply decode it to 0xD800.
    const std::wstring text = {L'a', static_cast<wchar_t>(0xD800), L'b'};
    EXPECT_EQ(platform::ToUtf8(text), "a?b");
}

} // namespace
