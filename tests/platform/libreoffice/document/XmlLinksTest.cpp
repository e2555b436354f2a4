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

struct PartCase {
    const char* what;
    const char* xml;
    XmlLinks result;
    const char* gone; // text no longer in the part
    const char* kept; // text still in it
};

TEST(XmlLinksTest, TakesOutwardLinksOutOfParts) {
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
        {"a base that leads out",
         R"(<d:image xmlns:d="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" )"
         R"(xml:base="file:///etc/" xlink:href="passwd" xmlns:xlink="http://www.w3.org/1999/xlink"/>)",
         XmlLinks::Removed, "file:///etc/", "passwd"},
        {"an entity that would make a link",
         R"(<!DOCTYPE d [<!ENTITY e "file:">]><d xmlns:xlink="http://www.w3.org/1999/xlink">)"
         R"(<i xlink:href="&e;///etc/passwd"/></d>)",
         XmlLinks::Unreadable, "", "&e;"},
        {"an attribute's default that would make a link",
         R"(<!DOCTYPE d [<!ATTLIST i href CDATA "http://127.0.0.1/">]><d><i/></d>)",
         XmlLinks::Unreadable, "", "ATTLIST"},
        {"not well-formed", "<a><b></a>", XmlLinks::Unreadable, "", "<b>"},
    };
    for (const PartCase& part : cases) {
        SCOPED_TRACE(part.what);
        std::string xml = part.xml;
        EXPECT_EQ(RemoveOutwardLinks(xml), part.result);
        if (*part.gone != '\0') {
            EXPECT_EQ(xml.find(part.gone), std::string::npos) << xml;
        }
        EXPECT_NE(xml.find(part.kept), std::string::npos) << xml;
    }
}

} // namespace
