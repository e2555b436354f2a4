// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/document/PartTypes.h"

#include "platform/libreoffice/document/QuietXml.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

namespace platform::office {
namespace {

// Collects what a package's lists say of its parts and answers questions from it. Read parses one
// list and StartElement files its entries in the PartTypes handed over as the parser's context, so
// lists read in turn add up and a later entry replaces an earlier one with the same key. Stored
// names and looked-up names must both go through PartKey or Lowered, or they no longer match.
std::string_view Text(const xmlChar* text) {
    return text == nullptr ? std::string_view() : reinterpret_cast<const char*>(text);
}

// Changes ASCII letters alone, whatever the locale, so the bytes of UTF-8 names stay intact.
std::string Lowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lowered;
}

// A part's name as the zip holds it, in lower case: Office Open XML names parts from the
// package's root with a leading slash and compares them without regard to case.
std::string PartKey(std::string_view name) {
    while (name.starts_with("/") || name.starts_with("./"))
        name.remove_prefix(name.front() == '/' ? 1 : 2);
    return Lowered(name);
}

bool IsXmlType(std::string_view type) {
    // Parameters and the blanks before them go first: "Text/XML ; charset=utf-8" is compared as
    // "text/xml".
    type = type.substr(0, type.find(';'));
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t'))
        type.remove_suffix(1);
    const std::string lowered = Lowered(type);
    return lowered == "text/xml" || lowered == "application/xml" || lowered.ends_with("+xml");
}

} // namespace

// The lists' elements, each told by its local name: an Office Open XML Default or Override, an
// OpenDocument file-entry, a Relationship.
struct PartTypesReader {
    static void StartElement(void* context, const xmlChar* localName, const xmlChar*,
                             const xmlChar*, int, const xmlChar**, int attributeCount, int,
                             const xmlChar** attributes) {
        PartTypes& types = *static_cast<PartTypes*>(context);
        const std::string_view element = Text(localName);
        // These views point into the parser's memory and hold only during this call; the maps and
        // m_officeDocument keep copies.
        std::string_view name, extension, type, target;
        for (int i = 0; i < attributeCount; ++i) {
            // SAX2 passes five pointers an attribute: local name, prefix, namespace, start and end
            // of the value, which has no terminating null.
            const xmlChar** attribute = attributes + 5 * i;
            const std::string_view local = Text(attribute[0]);
            const std::string_view value(reinterpret_cast<const char*>(attribute[3]),
                                         static_cast<std::size_t>(attribute[4] - attribute[3]));
            if (local == "PartName" || local == "full-path")
                name = value;
            else if (local == "Extension")
                extension = value;
            else if (local == "ContentType" || local == "media-type" || local == "Type")
                type = value;
            else if (local == "Target")
                target = value;
        }
        // Decided after the loop because attributes come in any order. A Target of
        // "/word/document.xml" or "word/document.xml" gives the same key.
        if (element == "Override" || element == "file-entry")
            types.m_byName[PartKey(name)] = type;
        else if (element == "Default")
            types.m_byExtension[Lowered(extension)] = type;
        else if (element == "Relationship" && type.ends_with("/officeDocument"))
            types.m_officeDocument = PartKey(target);
    }
};

// Entries are stored as they are met, so those before a fault stay even when this returns false.
bool PartTypes::Read(std::string_view xml) {
    const QuietXml quiet;
    xmlSAXHandler handler{};
    // Without this mark libxml2 would not call startElementNs.
    handler.initialized = XML_SAX2_MAGIC;
    handler.startElementNs = PartTypesReader::StartElement;
    SilenceParser(handler);
    // No entity is declared to it, none fetched: a list that needs one is not read.
    return xmlSAXUserParseMemory(&handler, this, xml.data(), static_cast<int>(xml.size())) == 0;
}

bool PartTypes::ClaimsXml(std::string_view name) const {
    const std::string key = PartKey(name);
    // A type given for the part by name settles it, even when its extension is listed as XML.
    if (const auto byName = m_byName.find(key); byName != m_byName.end())
        return IsXmlType(byName->second);
    // The dot must lie in the last segment: "_rels/.rels" has the extension "rels", "a.b/part" has
    // none.
    const std::size_t dot = key.rfind('.');
    if (dot == std::string::npos || key.find('/', dot) != std::string::npos)
        return false;
    const auto byExtension = m_byExtension.find(key.substr(dot + 1));
    return byExtension != m_byExtension.end() && IsXmlType(byExtension->second);
}

bool PartTypes::IsMain(std::string_view name) const {
    const std::string key = PartKey(name);
    // An unset m_officeDocument must not match a name that PartKey reduces to nothing, such as
    // "/". The constants hold capitals, so they are lowered like the key.
    return key == "content.xml" || (!m_officeDocument.empty() && key == m_officeDocument) ||
           key == Lowered(kContentTypes) || key == Lowered(kManifest) ||
           key == Lowered(kRelationships);
}

} // namespace platform::office
