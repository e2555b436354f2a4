// SPDX-License-Identifier: AGPL-3.0-or-later
// What a file's first bytes say it is: the checks that refuse damaged packages and random bytes
// before an import filter that takes anything gets them.
#include "ScopedTempDir.h"
#include "TestPdf.h"

#include "platform/libreoffice/document/FileSniff.h"
#include "platform/libreoffice/document/MarkupStart.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using platform::office::LooksLikeText;
using platform::office::MarkupStart;
using platform::office::Start;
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

// What a part's first bytes say, fed at once and a byte at a time.
TEST(FileSniffTest, APartBeginsAsMarkupInTheEncodingItsFirstBytesTell) {
    using namespace std::string_literals;
    const std::pair<std::string, bool> cases[] = {
        {"<w:document/>", true},
        {" \r\n\t<?xml version='1.0'?><r/>", true},
        {"\xEF\xBB\xBF<r/>", true},
        {"\xFF\xFE<\0r\0/\0>\0"s, true},
        {"\xFE\xFF\0 \0<\0r\0>"s, true},
        {"<\0?\0x\0m\0l\0"s, true},
        {"\0\0\0<\0\0\0r\0\0\0>"s, true},
        {"<\0\0\0r\0\0\0>\0\0\0"s, true},
        {"\x4C\x6F\xA7\x94\x93", true}, // `<?xml` in EBCDIC
        {"<r", true},                   // a tag the part ends in, which the parser reports
        {std::string(100000, ' ') + "<r/>", true},
        {"\xFF\xFE\x01\x00\x9C\x12"
         "binary"s,
         false}, // a mark, then no markup
        {"\xEF\xBB\xBF"
         "text",
         false},
        {"<\x01\x9c\xff\x00\x13>binary"s, false}, // a control character in the first tag
        {"<\0v\0a\0l\0u\0e\0>\0"s, false},        // UTF-16 without a mark nor `<?`
        {"\0\0\0<\0\0\0\x01"s, false},
        {"\x4C\x6F\x40\x40", false}, // `<` in EBCDIC, without `?xm`: L and o to libxml2
        {"   ", false},
        {"", false},
        {"\xFF\xFE", false},
    };
    for (const auto& [bytes, markup] : cases) {
        const Start expected = markup ? Start::Markup : Start::Other;
        MarkupStart whole;
        whole.Feed(bytes);
        EXPECT_EQ(whole.End(), expected) << bytes;
        MarkupStart bytewise;
        Start start = Start::Undecided;
        for (std::size_t i = 0; i < bytes.size() && start == Start::Undecided; ++i)
            start = bytewise.Feed(bytes.substr(i, 1));
        EXPECT_EQ(start == Start::Undecided ? bytewise.End() : start, expected) << bytes;
    }
}

} // namespace
