// SPDX-License-Identifier: AGPL-3.0-or-later
// What a package says of its own parts: the content type of each ([Content_Types].xml of Office
// Open XML, the manifest of OpenDocument) and which part is the document itself.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace platform::office {

class PartTypes {
public:
    // The parts that list the others; each is read by Read when the package has it.
    static constexpr std::string_view kContentTypes = "[Content_Types].xml";
    static constexpr std::string_view kManifest = "META-INF/manifest.xml";
    static constexpr std::string_view kRelationships = "_rels/.rels";

    // Takes in what one of the lists above says; false when it is not well-formed XML.
    bool Read(std::string_view xml);

    // Whether the package says the part, by its name in the zip, is XML (text/xml,
    // application/xml or any type ending in +xml).
    bool ClaimsXml(std::string_view name) const;

    // Whether the part is one without which the document is not itself: its main part (the
    // target of the package's officeDocument relationship, OpenDocument's content.xml) or one of
    // the lists above.
    bool IsMain(std::string_view name) const;

private:
    std::map<std::string, std::string> m_byName;      // part name in lower case, to its type
    std::map<std::string, std::string> m_byExtension; // extension in lower case, to its type
    std::string m_officeDocument;

    friend struct PartTypesReader;
};

} // namespace platform::office
