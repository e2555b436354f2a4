// SPDX-License-Identifier: AGPL-3.0-or-later
// What a file's first bytes say it is: the checks that refuse damaged packages and random bytes
// before an import filter that takes anything gets them.
#include "ScopedTempDir.h"
#include "TestPdf.h"

#include "platform/libreoffice/document/FileSniff.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using platform::office::LooksLikeText;
using platform::office::StartsAsPackage;

// Writes short byte sequences to a file and checks two separate answers about each: whether it
// looks like text and whether it starts as a package. Both answers may be no, as for a zip's end
// record alone, but no case has both yes. A second test fixes how far into a file the text check
// looks.
struct Case {
    const char* what;
    std::string bytes;
    bool text;
    bool package;
};

TEST(FileSniffTest, TextAndPackagesAreToldApartByTheirFirstBytes) {
    using namespace std::string_literals;
    // The s suffix keeps NUL bytes, at which a plain literal would end: "text\0more" would become
    // "text" and pass. The UTF-16 literals are split after the mark because a hex escape takes in
    // every hex digit that follows, the letter "a" included.
    const Case cases[] = {
        {"plain text", "Minutes\r\nAgreed.\tYes\f\n", true, false},
        {"UTF-8 with Chinese", "会议纪要\n", true, false},
        {"an old end-of-file mark", "text\x1A", true, false},
        {"UTF-16 with its mark",
         "\xFF\xFE"
         "a\0b\0"s,
         true, false},
        {"UTF-16 big-endian with its mark", "\xFE\xFF\0a\0b"s, true, false},
        {"UTF-16 cut in the middle of a character",
         "\xFF\xFE"
         "a\0b"s,
         false, false},
        {"a control character", "text\x01more", false, false},
        {"a NUL without a mark", "text\0more"s, false, false},
        {"an empty file", "", true, false},
        {"a zip package", "PK\x03\x04\x14\0\0\0"s, false, true},
        {"a compound file", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1rest", false, true},
        {"a zip's end record only", "PK\x05\x06\0\0\0\0"s, false, false},
        {"seven bytes of a compound file", "\xD0\xCF\x11\xE0\xA1\xB1\x1A", false, false},
    };
    ScopedTempDir dir;
    for (const Case& c : cases) {
        const std::string path = (dir.path() / "file").string();
        WriteFile(path, c.bytes);
        EXPECT_EQ(LooksLikeText(path), c.text) << c.what;
        EXPECT_EQ(StartsAsPackage(path), c.package) << c.what;
    }
}

TEST(FileSniffTest, OnlyTheFirstSixtyFourKilobytesAreRead) {
    ScopedTempDir dir;
    const std::string path = (dir.path() / "long.txt").string();
    // The control character stands at offset 65536, the first byte past the limit. Within the
    // limit it would make the answer false, as the table above shows.
    WriteFile(path, std::string(64 * 1024, 'a') + '\x01');
    EXPECT_TRUE(LooksLikeText(path));
}

} // namespace
