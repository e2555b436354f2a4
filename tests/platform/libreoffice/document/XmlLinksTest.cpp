// SPDX-License-Identifier: AGPL-3.0-or-later
// Links out of a package's XML parts: what leads out, and what is taken out of a part whatever
// its prefixes and spacing.
#include "platform/libreoffice/document/XmlLinks.h"

#include <gtest/gtest.h>

namespace {

using platform::office::LeadsOutOfPackage;
using platform::office::RemoveOutwardLinks;
using platform::office::XmlLinks;

TEST(XmlLinksTest, TellsReferencesOutOfThePackageFromPartsOfIt) {
    // Dots count as a step up only when they are a whole path segment, so a..b/c stays inside.
    // Pictures/../../secret.png goes one folder down and two up, which ends one above the root.
    // Blanks before a scheme do not hide it, and a leading slash, backslashes or a drive letter
    // lead out without any scheme.
    const std::pair<const char*, bool> cases[] = {
        {"Pictures/1.png", false},
        {"#Slide2", false},
        {"data:image/png;base64,iVBORw0KGgo=", false},
        {"Object 1", false},
        {"a..b/c", false},
        {"file:///etc/passwd", true},
        {" \thttp://127.0.0.1/", true},
        {"vnd.sun.star.expand:$UNO_USER_PACKAGES_CACHE", true},
        {"/etc/passwd", true},
        {"\\\\server\\share\\file", true},
        {"../secret.png", true},
        {"Pictures/../../secret.png", true},
        {"C:\\secret.png", true},
    };
    for (const auto& [reference, out] : cases)
        EXPECT_EQ(LeadsOutOfPackage(reference), out) << reference;
}

// One part to clean with what is expected of it. An empty gone means there is nothing to look for,
// while kept is searched for in each case, also where the part is refused.
struct PartCase {
    const char* what;
    std::string xml;
    XmlLinks result;
    const char* gone; // text no longer in the part
    const char* kept; // text still in it
};

std::string Nested(int depth) {
    // The elements are never closed. At a depth of 20000 the expected answer is still Unreadable
    // and not Malformed, so the depth must stop the reading before the missing end tags do.
    std::string xml;
    for (int i = 0; i < depth; ++i)
        xml += "<e>";
    return xml;
}

std::string Repeated(const std::string& text, int times) {
    std::string repeated;
    for (int i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

// Works on the text of a single part, with no package around it. A relationship of hyperlink type
// that targets a file goes here, because no owning part can show that only hyperlinks name it; web
// and mail targets stay.
TEST(XmlLinksTest, TakesOutwardLinksOutOfParts) {
    using namespace std::string_literals;
    // Removed stands for any rewritten part: the drawing whose namespaces come from entities has
    // no link out and still gives it, as its DTD is gone. Links are emptied to a blank href and
    // not cut out, so the element keeps its shape. Two cases go past the budget in different ways:
    // 8 references to 1 MB make 8 MB of text, while 100000 references to an empty entity add none,
    // so references must count as well as bytes. Relationship targets may climb one folder, as
    // ../media/a.png does, but not two.
    const PartCase cases[] = {
        {"external relationships but hyperlinks",
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="a" Type="http://x/relationships/oleObject" Target="file:///etc/passwd" TargetMode="External"/>)"
         R"(<Relationship Id="b" Type="http://x/relationships/hyperlink" Target="http://example.org/" TargetMode="External"/>)"
         R"(<Relationship Id="c" Type="http://x/relationships/image" Target="../media/a.png"/></Relationships>)",
         XmlLinks::Removed, "/etc/passwd", "../media/a.png"},
        {"a foreign target without its mode",
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="a" Type="http://x/relationships/image" Target="http://127.0.0.1/p"/>)"
         R"(<Relationship Id="b" Type="http://x/relationships/hyperlink" Target="http://example.org/" TargetMode="External"/></Relationships>)",
         XmlLinks::Removed, "127.0.0.1", "http://example.org/"},
        {"a file under the name of a hyperlink, which an OLE object or picture may still use",
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="a" Type="http://x/relationships/hyperlink" Target="file:///etc/passwd" TargetMode="External"/>)"
         R"(<Relationship Id="b" Type="http://x/relationships/hyperlink" Target="../../user/registrymodifications.xcu" TargetMode="External"/>)"
         R"(<Relationship Id="c" Type="http://x/relationships/hyperlink" Target="mailto:someone@example.org" TargetMode="External"/></Relationships>)",
         XmlLinks::Removed, "registrymodifications", "mailto:someone@example.org"},
        {"another prefix for XLink and spaces around the equals sign",
         R"(<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
         R"(xmlns:d="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:xl="http://www.w3.org/1999/xlink">)"
         R"(<d:image xl:href = "file:///secret.png"/><d:image xl:href="Pictures/1.png"/></office:document>)",
         XmlLinks::Removed, "secret.png", "Pictures/1.png"},
        {"SVG's own href, not a fragment or data",
         R"(<svg xmlns="http://www.w3.org/2000/svg"><image href="http://127.0.0.1/p"/>)"
         R"(<use href="#shape"/><image href="data:image/png;base64,AA=="/></svg>)",
         XmlLinks::Removed, "127.0.0.1", "data:image/png"},
        {"hyperlinks stay",
         R"(<text:a xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" )"
         R"(xmlns:xlink="http://www.w3.org/1999/xlink" xlink:href="http://example.org/">x</text:a>)",
         XmlLinks::None, "", "http://example.org/"},
        {"an element named like a hyperlink in another namespace is none",
         R"(<r xmlns:xlink="http://www.w3.org/1999/xlink" xmlns:t="urn:oasis:names:tc:opendocument:xmlns:text:1.0">)"
         R"(<t:a xlink:href="http://example.org/"/><a xlink:href="file:///etc/passwd"/>)"
         R"(<s:a xmlns:s="urn:x" xlink:href="http://127.0.0.1/"/><t:event-listener xlink:href="file:///bin/sh"/></r>)",
         XmlLinks::Removed, "passwd", "http://example.org/"},
        {"what is kept is written as it was read",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         R"(<w:document xmlns:w="urn:w" xmlns="urn:d" xmlns:xlink="http://www.w3.org/1999/xlink">)"
         R"(<!-- note --><?pi data?><w:t xml:space="preserve"> a &amp; &lt;b&gt; </w:t>)"
         R"(<![CDATA[<raw>]]><i xlink:href="file:///x" w:v="1&#10;2"/></w:document>)",
         XmlLinks::Removed, "file:///x",
         R"(standalone="yes"?>)"
         "\n"
         R"(<w:document xmlns:w="urn:w" xmlns="urn:d" xmlns:xlink="http://www.w3.org/1999/xlink">)"
         R"(<!-- note --><?pi data?><w:t xml:space="preserve"> a &amp; &lt;b&gt; </w:t>)"
         R"(<![CDATA[<raw>]]><i xlink:href="" w:v="1&#10;2"/></w:document>)"},
        {"a base that leads out",
         R"(<d:image xmlns:d="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" )"
         R"(xml:base="file:///etc/" xlink:href="passwd" xmlns:xlink="http://www.w3.org/1999/xlink"/>)",
         XmlLinks::Removed, "file:///etc/", "passwd"},
        {"an entity of plain text that would make a link, expanded and emptied",
         R"(<!DOCTYPE d [<!ENTITY e "file:">]><d xmlns:xlink="http://www.w3.org/1999/xlink">)"
         R"(<i xlink:href="&e;///etc/passwd"/></d>)",
         XmlLinks::Removed, "passwd", R"(<i xlink:href=""/>)"},
        {"a drawing program's namespaces by entity: expanded, the DTD gone",
         R"(<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd" [)"
         "\n\t<!ENTITY ns_svg \"http://www.w3.org/2000/svg\">\n"
         R"(	<!ENTITY ns_xlink "http://www.w3.org/1999/xlink">]>)"
         R"(<svg xmlns="&ns_svg;" xmlns:xlink="&ns_xlink;"><text>&ns_svg; &amp;</text></svg>)",
         XmlLinks::Removed, "DOCTYPE",
         R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink">)"
         R"(<text>http://www.w3.org/2000/svg &amp;</text></svg>)"},
        {"an entity that holds markup",
         R"(<!DOCTYPE d [<!ENTITY e "<i xlink:href='file:///etc/passwd'/>">]><d>&e;</d>)",
         XmlLinks::Unreadable, "", "&e;"},
        {"an entity that holds markup by character references",
         R"(<!DOCTYPE d [<!ENTITY e "&#60;i/&#62;">]><d>&e;</d>)", XmlLinks::Unreadable, "", "&e;"},
        {"an external entity",
         R"(<!DOCTYPE d [<!ENTITY e SYSTEM "file:///etc/passwd">]><d>&e;</d>)",
         XmlLinks::Unreadable, "", "&e;"},
        {"a long entity referenced past the budget",
         "<!DOCTYPE d [<!ENTITY e \"" + std::string(1 << 20, 'a') + "\">]><d>" +
             Repeated("&e;", 8) + "</d>",
         XmlLinks::Unreadable, "", "&e;"},
        {"an empty entity referenced past the budget",
         R"(<!DOCTYPE d [<!ENTITY e "">]><d>)" + Repeated("&e;", 100000) + "</d>",
         XmlLinks::Unreadable, "", "&e;"},
        {"an attribute's default that would make a link",
         R"(<!DOCTYPE d [<!ATTLIST i href CDATA "http://127.0.0.1/">]><d><i/></d>)",
         XmlLinks::Unreadable, "", "ATTLIST"},
        {"not well-formed", "<a><b></a>", XmlLinks::Malformed, "", "<b>"},
        {"a part in UTF-16 the parser gives up converting",
         "\xFF\xFE<\0r\0>\0\0\xD8\x41\0<\0/\0r\0>\0"s, XmlLinks::Malformed, "", "<"},
        {"entities that expand a billion times, refused at their declaration",
         R"(<!DOCTYPE l [<!ENTITY l0 "ha"><!ENTITY l1 "&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;">)"
         R"(<!ENTITY l2 "&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;"><!ENTITY l3 "&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;">)"
         R"(<!ENTITY l4 "&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;"><!ENTITY l5 "&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;">)"
         R"(<!ENTITY l6 "&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;"><!ENTITY l7 "&l6;&l6;&l6;&l6;&l6;&l6;&l6;&l6;&l6;&l6;">)"
         R"(<!ENTITY l8 "&l7;&l7;&l7;&l7;&l7;&l7;&l7;&l7;&l7;&l7;"><!ENTITY l9 "&l8;&l8;&l8;&l8;&l8;&l8;&l8;&l8;&l8;&l8;">)"
         R"(]><sst><si><t>&l9;&l9;&l9;&l9;&l9;&l9;&l9;&l9;&l9;&l9;</t></si></sst>)",
         XmlLinks::Unreadable, "", "&l9;"},
        {"a parameter entity, whatever follows",
         R"(<!DOCTYPE d [<!ENTITY % p "<!ENTITY e 'x'>"> %p; ]><)"
         "\x01",
         XmlLinks::Unreadable, "", "%p;"},
        {"elements nested deeper than any document", Nested(20000), XmlLinks::Unreadable, "",
         "<e><e>"},
    };
    for (const PartCase& part : cases) {
        SCOPED_TRACE(part.what);
        // RemoveOutwardLinks edits the string it is given, and the cases are const, so each works
        // on a copy.
        std::string xml = part.xml;
        EXPECT_EQ(RemoveOutwardLinks(xml), part.result);
        // Searching for an empty string succeeds at position 0, so without this condition a case
        // with nothing to lose would fail.
        if (*part.gone != '\0') {
            EXPECT_EQ(xml.find(part.gone), std::string::npos) << xml;
        }
        // For a rewritten part this is what must survive. For an Unreadable or Malformed one it is
        // a piece of the input, such as an entity reference that was not expanded, so a refusal
        // must leave that text in the string.
        EXPECT_NE(xml.find(part.kept), std::string::npos) << xml;
    }
}

} // namespace
