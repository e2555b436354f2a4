// SPDX-License-Identifier: AGPL-3.0-or-later
// Pictures embedded in documents that are no packages (HTML, WordML, Flat ODF, RTF) lose their
// links out, however they are written, or the document is refused; clean pictures stay as they
// are.
#include "ScopedTempDir.h"
#include "ZipText.h"

#include "platform/libreoffice/document/InlinePictures.h"
#include "platform/libreoffice/document/PackageLinks.h"
#include "platform/libreoffice/document/PictureLinks.h"

#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <zip.h>
#include <zlib.h>

namespace {

using platform::office::Base64;
using platform::office::DataUrlContent;
using platform::office::FromBase64;
using platform::office::LeadsOutOfPackagedPart;
using platform::office::LeadsOutOfPicture;
using platform::office::RemoveOutwardLinksFromPictures;

// Links to a file and to a web server, beside a fragment and an inlined PNG that stay.
constexpr const char* kLinkingSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="20" height="20">)"
    R"(<image width="20" height="20" xlink:href="file:///usr/share/pixmaps/debian-logo.png"/>)"
    R"(<image width="20" height="20" href="http://127.0.0.1:9/picture.png"/>)"
    R"(<use xlink:href="#keep"/><image width="1" height="1" href="data:image/png;base64,iVBORw0KGgo="/>)"
    R"(</svg>)";
// Its one reference is a fragment of the picture itself, so there is nothing to remove: documents
// that embed it have to come back byte for byte.
constexpr const char* kCleanSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink">)"
    R"(<use xlink:href="#keep"/></svg>)";

// Writes a byte other than an ASCII letter or digit as `%` and two hex digits, so `<svg` becomes
// `%3Csvg`. No quote is left in the result, which can therefore stand inside a quoted attribute.
std::string Percent(const std::string& text) {
    std::string out;
    for (const char byte : text) {
        // A plain char may be negative: std::isalnum is undefined for such a value, and `%02X`
        // would print it sign-extended, in more than two digits.
        const auto c = static_cast<unsigned char>(byte);
        if (std::isalnum(c))
            out += static_cast<char>(c);
        else {
            // Room for `%`, two digits and the NUL that snprintf writes.
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", c);
            out += escape;
        }
    }
    return out;
}

// Writes each byte as a decimal character reference: `data:` becomes
// `&#100;&#97;&#116;&#97;&#58;`. Going byte by byte is right for ASCII only, since the bytes of a
// longer UTF-8 sequence would each name a character of their own.
std::string References(const std::string& text) {
    std::string out;
    for (const char byte : text)
        out += "&#" + std::to_string(static_cast<unsigned char>(byte)) + ";";
    return out;
}

// Two lowercase digits a byte without separators, `<s` as `3c73`; RtfPicture reads the same form
// back.
std::string Hex(const std::string& bytes) {
    std::ostringstream out;
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", c);
        out << pair;
    }
    return out.str();
}

// The source goes between double quotes unescaped, so it must not contain one. That is why the
// plain UTF-8 case, whose SVG is full of them, builds its own page with single quotes.
std::string Html(const std::string& source) {
    return "<html><body><p>Text</p><img src=\"" + source + "\" width=\"20\"></body></html>";
}

// The data is inserted as it stands, not escaped, so that a case can pass markup with it: a
// comment or elements that split the base64.
std::string WordMl(const std::string& data) {
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
           R"(<w:wordDocument xmlns:w="http://schemas.microsoft.com/office/word/2003/wordml" xmlns:v="urn:schemas-microsoft-com:vml">)"
           R"(<w:body><w:p><w:r><w:pict><w:binData w:name="wordml://1.png">)" +
           data +
           R"(</w:binData><v:shape><v:imagedata src="wordml://1.png"/></v:shape></w:pict></w:r></w:p></w:body></w:wordDocument>)";
}

// As in WordMl, the data is inserted unescaped; cases pass it in lines, as character references or
// in a CDATA section.
std::string FlatOdf(const std::string& data) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>)"
           R"(<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0">)"
           R"(<office:body><office:text><draw:frame><draw:image><office:binary-data>)" +
           data +
           R"(</office:binary-data></draw:image></draw:frame></office:text></office:body></office:document>)";
}

// The picture is declared a PNG whatever the data holds, so an SVG passed here is only found by
// its content. `\pich20 ` comes last before the data because RtfPicture takes it as the start; the
// hex digits of the `\blipuid` group before it are not picture data.
std::string Rtf(const std::string& picture) {
    return "{\\rtf1\\ansi Text\\par {\\*\\shppict{\\pict{\\*\\blipuid "
           "0123abcd}\\pngblip\\picw20\\pich20 " +
           picture + "}}\\par}";
}

// What a cleaned document's pictures hold, decoded: the data: URL of the HTML fixtures, the
// element text of the XML ones, the hex of the RTF one.
std::string HtmlPicture(const std::string& html) {
    // The 5 is the length of `src="`. The page must still have a double-quoted src, and the first
    // one is taken.
    const std::size_t start = html.find("src=\"") + 5;
    // The whole URL between the quotes is decoded, so percent-encoded and base64 pictures are read
    // the same way.
    return DataUrlContent(html.substr(start, html.find('"', start) - start));
}
std::string XmlPicture(const std::string& xml) {
    // The first match is the opening tag, of WordML's element if there is one, else of Flat ODF's.
    const std::size_t element =
        xml.find(":binData") != std::string::npos ? xml.find(":binData") : xml.find(":binary-data");
    // Searching for `>` skips the attributes of the tag, such as w:name. The data then runs to the
    // next `</`, so it has to be a single run of text without markup.
    const std::size_t start = xml.find('>', element) + 1;
    return FromBase64(xml.substr(start, xml.find("</", start) - start));
}
std::string RtfPicture(const std::string& rtf) {
    // The 8 is the length of `\pich20 ` with the space that ends the control word.
    const std::size_t start = rtf.find("\\pich20 ") + 8;
    // The hex ends at the first backslash or closing brace. For the case split by control words
    // this demands that the cleaned hex is in one piece: with the control word still after 31
    // digits, only 15 bytes, `<svg xmlns="htt`, would be decoded and the check for `#keep` would
    // fail.
    std::string hex = rtf.substr(start, rtf.find_first_of("\\}", start) - start), bytes;
    // Takes two digits at a time, `3c` giving `<`. The bound `i + 1` keeps empty data and an odd
    // last digit from being read as a pair.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// Unchanged and Cleaned both mean that the call returned true, and differ in its `changed` flag;
// Refused means that it returned false and gave a reason.
enum class Outcome { Unchanged, Cleaned, Refused };

// One document and what must become of it. A cleaned case has a null `picture` where the readers
// above do not fit its form, as with a single-quoted src or a url() in CSS; then only the
// document's text is searched.
struct DocumentCase {
    const char* what;
    std::string document;
    Outcome outcome;
    std::string (*picture)(const std::string&); // for a cleaned one
};

// Each document goes through RemoveOutwardLinksFromPictures once. What is checked afterwards
// depends on the outcome: a reason for a refusal, identical bytes for an unchanged document, and
// the decoded picture for a cleaned one.
TEST(InlinePicturesTest, PicturesLoseTheirLinksOutOrTheDocumentIsRefused) {
    const std::string svg = kLinkingSvg;
    const std::string base64 = Base64(svg);
    // The outer picture links nowhere itself and carries the linking one as a data: URL, so it is
    // only cleaned if inlined pictures are examined in turn. Its own `#keep` must survive whatever
    // becomes of the inner picture.
    const std::string nested =
        R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"><use xlink:href="#keep"/>)"
        R"(<image width="20" height="20" xlink:href="data:image/svg+xml;base64,)" +
        base64 + R"("/></svg>)";
    // An entity of markup cannot be checked; one of plain text is expanded, and its link goes.
    const std::string entities =
        R"(<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY link "<image href='file:///etc/passwd'/>">]>)"
        R"(<svg xmlns="http://www.w3.org/2000/svg">&link;</svg>)";
    // The link is written in the DOCTYPE and the image only refers to it. As the cleaned picture
    // may not contain `debian-logo` anywhere, emptying the href is not enough: the declaration
    // must lose the path too.
    const std::string plainEntity =
        R"(<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY link "file:///usr/share/pixmaps/debian-logo.png">]>)"
        R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink">)"
        R"(<use xlink:href="#keep"/><image href="&link;"/></svg>)";
    std::string lines = base64;
    // Breaks the base64 into lines of 76 characters. The step is 77 because the inserted newline
    // counts: the first goes in at 76, the next line fills 77 to 152, and the second newline goes
    // in at 153.
    for (std::size_t at = 76; at < lines.size(); at += 77)
        lines.insert(at, "\n");
    // Labels are deliberately misleading in places, as with an SVG named a PNG. The compound-file
    // header is given its length, 10, because a C string would end at its first NUL. The RTF split
    // after 31 digits falls inside a byte, whose two digits then lie on either side of the control
    // word.
    const DocumentCase cases[] = {
        {"HTML, base64", Html("data:image/svg+xml;base64," + base64), Outcome::Cleaned,
         HtmlPicture},
        {"HTML, percent-encoded", Html("data:image/svg+xml," + Percent(svg)), Outcome::Cleaned,
         HtmlPicture},
        {"HTML, plain UTF-8 in single quotes",
         "<html><body><img src='data:image/svg+xml;utf8," + svg + "'></body></html>",
         Outcome::Cleaned, nullptr},
        {"HTML, data: spelled in character references",
         Html(References("data:") + "image/svg+xml;base64," + base64), Outcome::Cleaned,
         HtmlPicture},
        {"HTML, named a PNG", Html("data:image/png;base64," + base64), Outcome::Cleaned,
         HtmlPicture},
        {"HTML, compressed", Html("data:image/svg+xml;base64," + Base64(Gzipped(svg))),
         Outcome::Cleaned, HtmlPicture},
        {"HTML, inlined in an inlined SVG", Html("data:image/svg+xml;base64," + Base64(nested)),
         Outcome::Cleaned, HtmlPicture},
        {"HTML, a background in CSS",
         "<html><body><p style=\"background: url(data:image/svg+xml;base64," + base64 +
             ")\">Text</p></body></html>",
         Outcome::Cleaned, nullptr},
        {"HTML, a clean SVG", Html("data:image/svg+xml;base64," + Base64(kCleanSvg)),
         Outcome::Unchanged, nullptr},
        {"HTML, a PNG", Html("data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAA="),
         Outcome::Unchanged, nullptr},
        {"HTML, an SVG that declares an entity of markup",
         Html("data:image/svg+xml;base64," + Base64(entities)), Outcome::Refused, nullptr},
        {"HTML, an SVG whose entity of plain text names a link",
         Html("data:image/svg+xml;base64," + Base64(plainEntity)), Outcome::Cleaned, HtmlPicture},
        {"HTML, an SVG that is no XML",
         Html("data:image/svg+xml;base64," + Base64("<svg><image href=file:///x>")),
         Outcome::Refused, nullptr},
        {"HTML in UTF-7",
         "<html><head><meta charset=\"utf-7\"></head><body>+AGQAYQB0AGE-:</body></html>",
         Outcome::Refused, nullptr},
        {"text", "Plain words, PHONE numbers and &amp; <b>bold</b> text\n", Outcome::Unchanged,
         nullptr},
        {"plain text", "href=file:///x,data:image/svg+xml;base64," + base64 + "\n",
         Outcome::Unchanged, nullptr},
        {"a binary document's text",
         std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0", 10) +
             Html("data:image/svg+xml;base64," + base64) + "<img src=\"file:///x\">",
         Outcome::Unchanged, nullptr},
        {"WordML", WordMl(base64), Outcome::Cleaned, XmlPicture},
        {"WordML, a clean SVG", WordMl(Base64(kCleanSvg)), Outcome::Unchanged, nullptr},
        {"WordML, the data split by a comment",
         WordMl(base64.substr(0, 2) + "<!-- -->" + base64.substr(2)), Outcome::Refused, nullptr},
        {"WordML, the data split into elements",
         WordMl("<x>" + base64.substr(0, 2) + "</x>" + base64.substr(2)), Outcome::Refused,
         nullptr},
        {"Flat ODF, in lines", FlatOdf(lines), Outcome::Cleaned, XmlPicture},
        {"Flat ODF, an SVG and its replacement picture",
         R"(<?xml version="1.0" encoding="UTF-8"?>)"
         R"(<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0">)"
         R"(<office:body><office:text><draw:frame><draw:image><office:binary-data>)" +
             Base64(kCleanSvg) +
             "</office:binary-data></draw:image><draw:image><office:binary-data>"
             "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAA="
             "</office:binary-data></draw:image></draw:frame></office:text></office:body>"
             "</office:document>",
         Outcome::Unchanged, nullptr},
        {"Flat ODF, in character references", FlatOdf(References(base64)), Outcome::Cleaned,
         XmlPicture},
        {"Flat ODF, in CDATA", FlatOdf("<![CDATA[" + base64 + "]]>"), Outcome::Cleaned, nullptr},
        {"RTF", Rtf(Hex(svg)), Outcome::Cleaned, RtfPicture},
        {"RTF, the hex split by control words",
         Rtf(Hex(svg).substr(0, 31) + "\\picscalex100\r\n" + Hex(svg).substr(31)), Outcome::Cleaned,
         RtfPicture},
        {"RTF, a clean SVG", Rtf(Hex(kCleanSvg)), Outcome::Unchanged, nullptr},
        {"RTF, binary data", Rtf("\\bin" + std::to_string(svg.size()) + " " + svg),
         Outcome::Refused, nullptr},
        {"RTF, escaped hex", Rtf("\\'33" + Hex(svg)), Outcome::Refused, nullptr},
    };
    for (const DocumentCase& test : cases) {
        SCOPED_TRACE(test.what);
        // The call rewrites its argument in place; the case keeps the original for the comparison
        // below.
        std::string document = test.document;
        bool changed = false;
        std::string why;
        const bool opened = RemoveOutwardLinksFromPictures(document, changed, why);
        // A wrong outcome ends the whole test, so later cases do not run; the trace above names
        // the case that failed.
        ASSERT_EQ(opened, test.outcome != Outcome::Refused) << why;
        if (!opened) {
            EXPECT_FALSE(why.empty());
            continue;
        }
        EXPECT_EQ(changed, test.outcome == Outcome::Cleaned);
        if (test.outcome == Outcome::Unchanged) {
            // The `changed` flag alone would not show a document that was written anew with other
            // spacing or quoting.
            EXPECT_EQ(document, test.document);
            continue;
        }
        // This sees a link only where it stands in plain text. Base64 and hex hide it, and so does
        // percent-encoding, which writes the `-` as `%2D`; hence the picture is decoded below.
        EXPECT_EQ(document.find("debian-logo"), std::string::npos);
        if (test.picture == nullptr)
            continue;
        const std::string picture = test.picture(document);
        // Without this, a picture that was emptied or could not be decoded would pass the two
        // searches for links that follow.
        EXPECT_NE(picture.find("<svg"), std::string::npos) << picture;
        EXPECT_EQ(picture.find("debian-logo"), std::string::npos) << picture;
        EXPECT_EQ(picture.find("127.0.0.1"), std::string::npos) << picture;
        // A fragment stays inside the picture, so removing every href would be too much.
        EXPECT_NE(picture.find("#keep"), std::string::npos) << picture;
    }
}

// Both strings are searched for in the raw text of the result, so they have to be written as the
// document spells them.
struct LinkCase {
    const char* what;
    std::string document;
    const char* gone; // no longer in the document
    const char* kept; // still in it
};

// These documents link to files instead of embedding them, and must be cleaned, not refused. A
// quoted value is emptied, but an unquoted one becomes `#`: in `<embed src= width=9>` HTML would
// take `width=9` as the source. Hyperlinks and plain relative names stay. Both style sheets of the
// second case must go, also the one written inside a title, so `gone` is just `.css`.
TEST(InlinePicturesTest, LinkedPicturesFramesAndFilesLoseTheirLinks) {
    const LinkCase cases[] = {
        {"HTML, a body's background",
         R"(<body background="file:///usr/share/a.png"><a href="http://example.org/">x</a>)",
         "/usr/share/a.png", "http://example.org/"},
        {"HTML, a style sheet behind a hyperlink's tag",
         R"(<a title="<link rel=stylesheet href=http://127.0.0.1:9/a.css>">x</a>)"
         R"(<link title="<a" rel=stylesheet href="http://127.0.0.1:9/b.css">)",
         ".css", "<a title="},
        {"HTML, an embedded object", "<embed src=/usr/share/a.png width=9><img src=\"b.png\">",
         "/usr/share/a.png", "<embed src=# width=9><img src=\"b.png\">"},
        {"HTML, a frame out of the folder", "<iframe src='../../../etc/hostname'></iframe>",
         "hostname", "<iframe src=''>"},
        {"HTML, the base of relative links", R"(<base href="file:///usr/share/"><img src="a.png">)",
         "file:", "a.png"},
        {"HTML, spelled in character references",
         "<img src=\"" + References("file:///usr/share/a.png") + "\">", "&#", "<img src=\"\">"},
        {"HTML, a style sheet's picture",
         "<style>p { background: url( 'file:///usr/share/a.png' ) }</style><p "
         "style=\"background:url(http://127.0.0.1:9/a.png)\">x",
         "a.png", "url( '' )"},
        {"HTML, a style sheet imported", "<style>@import \"http://127.0.0.1:9/a.css\";</style>",
         "a.css", "@import \"\""},
        {"WordML, a linked picture",
         R"(<w:wordDocument xmlns:w="http://schemas.microsoft.com/office/word/2003/wordml" xmlns:v="urn:schemas-microsoft-com:vml">)"
         R"(<w:pict><v:shape><v:imagedata src="wordml://1.png"/></v:shape><v:shape><v:imagedata src="file:///usr/share/a.png"/></v:shape></w:pict></w:wordDocument>)",
         "/usr/share/a.png", "wordml://1.png"},
        {"Flat ODF, a linked picture beside a hyperlink",
         R"(<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:xlink="http://www.w3.org/1999/xlink">)"
         R"(<text:p><text:a xlink:href="http://example.org/">x</text:a><draw:frame><draw:image xlink:href="http://127.0.0.1:9/a.png"/></draw:frame></text:p></office:document>)",
         "127.0.0.1", "http://example.org/"},
    };
    for (const LinkCase& test : cases) {
        SCOPED_TRACE(test.what);
        std::string document = test.document;
        bool changed = false;
        std::string why;
        ASSERT_TRUE(RemoveOutwardLinksFromPictures(document, changed, why)) << why;
        EXPECT_TRUE(changed);
        EXPECT_EQ(document.find(test.gone), std::string::npos) << document;
        EXPECT_NE(document.find(test.kept), std::string::npos) << document;
    }
}

// The same page in UTF-8 is cleaned in the first test; in UTF-16 it has to be refused.
TEST(InlinePicturesTest, UnicodeTextWithALinkingPictureIsRefused) {
    const std::string html = Html("data:image/svg+xml;base64," + Base64(kLinkingSvg));
    // The byte order mark of little-endian UTF-16.
    std::string utf16 = "\xFF\xFE";
    // Each byte followed by a NUL is its UTF-16 form only because the page is pure ASCII.
    for (char c : html)
        utf16 += std::string{c, '\0'};
    bool changed = false;
    std::string why;
    EXPECT_FALSE(RemoveOutwardLinksFromPictures(utf16, changed, why));
}

// A picture on its own has no folder to refer to, so even the plain name `picture.png` leads out,
// and a leading space does not hide a URL. A data: URL is judged by its content: the clean SVG
// stays, the linking one counts as a way out.
TEST(InlinePicturesTest, TellsReferencesOutOfAPicture) {
    const std::pair<std::string, bool> cases[] = {
        {"#keep", false},
        {"", false},
        {"data:image/png;base64,iVBORw0KGgo=", false},
        {"data:image/svg+xml," + Percent(kCleanSvg), false},
        {"data:image/svg+xml;base64," + Base64(kLinkingSvg), true},
        {"picture.png", true},
        {"/usr/share/pixmaps/debian-logo.png", true},
        {" file:///usr/share/pixmaps/debian-logo.png", true},
        {"https://127.0.0.1/", true},
    };
    for (const auto& [reference, out] : cases)
        EXPECT_EQ(LeadsOutOfPicture(reference), out) << reference;
}

// In a package, a part keeps what stays in the package, and loses an inlined picture that links
// out: an SVG part's <image> may inline another SVG.
TEST(InlinePicturesTest, APackagedPartLosesAnInlinedPictureThatLinksOut) {
    // Unlike in a lone picture, a relative name such as `Pictures/1.png` is allowed here, since it
    // stays within the package; `../secret.png` climbs out of it.
    const std::pair<std::string, bool> cases[] = {
        {"Pictures/1.png", false},
        {"#keep", false},
        {"data:image/svg+xml;base64," + Base64(kCleanSvg), false},
        {"data:image/svg+xml;base64," + Base64(kLinkingSvg), true},
        {"../secret.png", true},
    };
    for (const auto& [reference, out] : cases)
        EXPECT_EQ(LeadsOutOfPackagedPart(reference), out) << reference;

    ScopedTempDir dir;
    const std::string path = (dir.path() / "nested.odt").string();
    const std::string inlined = "data:image/svg+xml;base64," + Base64(kLinkingSvg);
    // The first raw string ends with the quote that opens the href and the last begins with the
    // one that closes it, so the data: URL sits between them unchanged.
    const std::string part =
        R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink">)"
        R"(<use xlink:href="#keep"/><image width="9" height="9" xlink:href=")" +
        inlined + R"("/></svg>)";
    {
        int error = 0;
        zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        ASSERT_NE(archive, nullptr);
        // With 0 as the last argument libzip neither copies nor frees the buffer, so `part` must
        // live until zip_close has read it.
        zip_source_t* source = zip_source_buffer(archive, part.data(), part.size(), 0);
        // Once added, the source belongs to the archive and must not be freed here.
        ASSERT_GE(zip_file_add(archive, "Pictures/1.svg", source, 0), 0);
        // libzip writes the file only on closing, so this has to succeed before the document is
        // checked by its path.
        ASSERT_EQ(zip_close(archive), 0);
    }
    ASSERT_TRUE(platform::office::RemoveOutwardLinksFromDocument(path, std::chrono::seconds(60)));
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    ASSERT_NE(archive, nullptr);
    zip_stat_t stat;
    // The size is that of the uncompressed part, so the buffer fits it exactly and the single read
    // below must return all of it.
    ASSERT_EQ(zip_stat(archive, "Pictures/1.svg", 0, &stat), 0);
    std::string cleaned(stat.size, '\0');
    zip_file_t* file = zip_fopen(archive, "Pictures/1.svg", 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(zip_fread(file, cleaned.data(), cleaned.size()), static_cast<zip_int64_t>(stat.size));
    zip_fclose(file);
    // Closes the archive without writing anything; the entry opened from it is closed first.
    zip_discard(archive);
    // Looks for the whole data: URL as it was put in. The link inside it is in base64 and could
    // not be found by its name.
    EXPECT_EQ(cleaned.find(inlined), std::string::npos) << cleaned;
    EXPECT_NE(cleaned.find("#keep"), std::string::npos) << cleaned;
}

// Through the check that every document takes: the file is rewritten, or refused.
TEST(InlinePicturesTest, TheDocumentCheckCleansTheCopyOrRefusesIt) {
    ScopedTempDir dir;
    const std::string path = (dir.path() / "page.doc").string();
    // Writes the content over what the last call left and returns whether the document was
    // accepted. The page is HTML under a .doc name and must be cleaned all the same.
    const auto check = [&path](const std::string& content) {
        // The stream is a temporary, destroyed at the semicolon, so the content is flushed and the
        // file closed before the check opens it.
        std::ofstream(path, std::ios::binary) << content;
        return platform::office::RemoveOutwardLinksFromDocument(path, std::chrono::seconds(60));
    };
    ASSERT_TRUE(check(Html("data:image/svg+xml;base64," + Base64(kLinkingSvg))));
    std::ifstream file(path, std::ios::binary);
    const std::string cleaned((std::istreambuf_iterator<char>(file)), {});
    EXPECT_EQ(HtmlPicture(cleaned).find("debian-logo"), std::string::npos);
    EXPECT_NE(HtmlPicture(cleaned).find("#keep"), std::string::npos);
    // An unquoted attribute and unclosed tags are no XML, so this picture cannot be parsed and the
    // document is refused.
    EXPECT_FALSE(check(Html("data:image/svg+xml;base64," + Base64("<svg><image href=x>"))));

    // A link in the copy's place is not followed, to be read or written.
    const std::string target = (dir.path() / "target.html").string();
    std::ofstream(target, std::ios::binary)
        << Html("data:image/svg+xml;base64," + Base64(kLinkingSvg));
    // A symlink cannot be created over an existing name; remove does not mind if the file is
    // already gone.
    std::filesystem::remove(path);
    std::filesystem::create_symlink(target, path);
    // The target holds the same page that was accepted and cleaned above, so it is the symlink
    // that makes the difference here.
    EXPECT_FALSE(platform::office::RemoveOutwardLinksFromDocument(path, std::chrono::seconds(60)));
    std::ifstream unchanged(target, std::ios::binary);
    // The picture's original base64 must still be in the target: a check that wrote through the
    // link would have replaced it.
    EXPECT_NE(
        std::string((std::istreambuf_iterator<char>(unchanged)), {}).find(Base64(kLinkingSvg)),
        std::string::npos);
}

} // namespace
