// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/document/XmlLinks.h"

#include <array>
#include <cctype>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <memory>

namespace platform::office {
namespace {

constexpr std::string_view kRelationships =
    "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr std::string_view kXlink = "http://www.w3.org/1999/xlink";
constexpr std::string_view kSvg = "http://www.w3.org/2000/svg";
constexpr std::string_view kHyperlinkType = "/hyperlink";

// Attributes outside the XLink namespace that hold the URL of something drawn or loaded: SVG's
// own href, the picture of a form button, the code of an applet, a background in XHTML, the base
// (xml:base) that relative links would be resolved against, and the sources of a workbook's data
// connections (web queries, text files).
constexpr std::array<std::string_view, 9> kUrlAttributes = {
    "href", "src", "background", "codebase", "image-data", "data", "base", "url", "sourceFile"};
// Elements whose link is only followed when someone clicks it.
constexpr std::array<std::string_view, 2> kHyperlinkElements = {"a", "event-listener"};

struct XmlDocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct XmlFree {
    void operator()(xmlChar* text) const { xmlFree(text); }
};

std::string_view Text(const xmlChar* text) {
    return text == nullptr ? std::string_view() : reinterpret_cast<const char*>(text);
}

std::string_view NamespaceOf(const xmlNode* node) {
    return node->ns == nullptr ? std::string_view() : Text(node->ns->href);
}

std::string_view NamespaceOf(const xmlAttr* attribute) {
    return attribute->ns == nullptr ? std::string_view() : Text(attribute->ns->href);
}

template <std::size_t N>
bool OneOf(const std::array<std::string_view, N>& names, std::string_view name) {
    for (std::string_view candidate : names)
        if (candidate == name)
            return true;
    return false;
}

std::string ValueOf(const xmlAttr* attribute) {
    std::unique_ptr<xmlChar, XmlFree> value(
        xmlNodeListGetString(attribute->doc, attribute->children, 1));
    return std::string(Text(value.get()));
}

std::string AttributeOf(xmlNode* node, const char* name) {
    std::unique_ptr<xmlChar, XmlFree> value(xmlGetProp(node, BAD_CAST name));
    return std::string(Text(value.get()));
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool IsSchemeCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

// A scheme before the first slash: `data:` alone carries its content in itself.
bool NamesScheme(std::string_view reference) {
    while (!reference.empty() && static_cast<unsigned char>(reference.front()) <= ' ')
        reference.remove_prefix(1);
    for (std::size_t i = 0; i < reference.size(); ++i) {
        const char c = reference[i];
        if (c == ':')
            return i > 0 && !EqualsIgnoringCase(reference.substr(0, i), "data");
        if (!IsSchemeCharacter(c))
            return false;
    }
    return false;
}

// A hyperlink is only followed when someone clicks it, but the importers take a relationship by
// its id whatever its type says (a picture or an OLE link may name a "hyperlink"): one is kept
// only when it leads to a web or mail address, which LibreOffice cannot reach. Otherwise a
// relationship is followed out of the package when it says so, or when its target names a
// scheme, which no part name does; inside, a target is a part's name, which may climb folders
// but stays in the package.
bool RelationshipLeadsOut(std::string_view type, std::string_view target, std::string_view mode) {
    if (type.ends_with(kHyperlinkType)) {
        while (!target.empty() && static_cast<unsigned char>(target.front()) <= ' ')
            target.remove_prefix(1);
        const std::size_t colon = target.find(':');
        const std::string_view scheme =
            colon == std::string_view::npos ? std::string_view() : target.substr(0, colon);
        for (std::string_view web : {"http", "https", "mailto"})
            if (EqualsIgnoringCase(scheme, web))
                return false;
    }
    return EqualsIgnoringCase(mode, "External") || NamesScheme(target);
}

bool IsRelationship(std::string_view elementNamespace, std::string_view elementName) {
    return elementNamespace == kRelationships && elementName == "Relationship";
}

bool IsUrlAttribute(std::string_view elementNamespace, std::string_view attributeNamespace,
                    std::string_view name) {
    if (attributeNamespace == kXlink)
        return name == "href";
    if (attributeNamespace.empty() && elementNamespace == kSvg)
        return name == "href";
    return OneOf(kUrlAttributes, name);
}

bool IsOutwardRelationship(xmlNode* node) {
    return IsRelationship(NamespaceOf(node), Text(node->name)) &&
           RelationshipLeadsOut(AttributeOf(node, "Type"), AttributeOf(node, "Target"),
                                AttributeOf(node, "TargetMode"));
}

// What a first pass through the part finds, without building it in memory: most parts have no
// link out, and a sheet's part may be larger than its tree would comfortably be.
struct Scan {
    bool outward = false;
    bool declaresInDtd = false;
};

void ScanElement(void* context, const xmlChar* localName, const xmlChar*, const xmlChar* uri, int,
                 const xmlChar**, int attributeCount, int, const xmlChar** attributes) {
    auto& scan = *static_cast<Scan*>(static_cast<xmlParserCtxt*>(context)->_private);
    const std::string_view element = Text(localName);
    const std::string_view elementNamespace = Text(uri);
    const bool relationship = IsRelationship(elementNamespace, element);
    const bool hyperlink = OneOf(kHyperlinkElements, element);
    std::string_view type, target, mode;
    // Five pointers an attribute: local name, prefix, namespace, start and end of the value.
    for (int i = 0; i < attributeCount; ++i) {
        const xmlChar** attribute = attributes + 5 * i;
        const std::string_view name = Text(attribute[0]);
        const std::string_view value(reinterpret_cast<const char*>(attribute[3]),
                                     static_cast<std::size_t>(attribute[4] - attribute[3]));
        const std::string_view attributeNamespace = Text(attribute[2]);
        if (relationship && attributeNamespace.empty()) {
            if (name == "Type")
                type = value;
            else if (name == "Target")
                target = value;
            else if (name == "TargetMode")
                mode = value;
        } else if (!relationship && !hyperlink &&
                   IsUrlAttribute(elementNamespace, attributeNamespace, name) &&
                   LeadsOutOfPackage(value)) {
            scan.outward = true;
        }
    }
    if (relationship && RelationshipLeadsOut(type, target, mode))
        scan.outward = true;
}

// Entities and attribute defaults would hide from both passes what a parser that expands or
// applies them reads; office documents declare none.
void ScanEntity(void* context, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) {
    static_cast<Scan*>(static_cast<xmlParserCtxt*>(context)->_private)->declaresInDtd = true;
}
void ScanAttributeDefault(void* context, const xmlChar*, const xmlChar*, int, int, const xmlChar*,
                          xmlEnumeration* values) {
    static_cast<Scan*>(static_cast<xmlParserCtxt*>(context)->_private)->declaresInDtd = true;
    xmlFreeEnumeration(values); // the handler owns the list
}

void IgnoreError(void*, xmlError*) {}

// Whether the part is well-formed and declares no entity or attribute default; what it links to
// is in `scan`.
bool ScanPart(const std::string& xml, Scan& scan) {
    xmlParserCtxt* context = xmlCreateMemoryParserCtxt(xml.data(), static_cast<int>(xml.size()));
    if (context == nullptr)
        return false;
    xmlSAXHandler handler{};
    handler.initialized = XML_SAX2_MAGIC;
    handler.startElementNs = ScanElement;
    handler.entityDecl = ScanEntity;
    handler.attributeDecl = ScanAttributeDefault;
    handler.serror = IgnoreError;
    *context->sax = handler;
    context->_private = &scan;
    xmlCtxtUseOptions(context,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
    const bool wellFormed = xmlParseDocument(context) == 0 && context->wellFormed != 0;
    if (context->myDoc != nullptr)
        xmlFreeDoc(context->myDoc);
    xmlFreeParserCtxt(context);
    return wellFormed && !scan.declaresInDtd;
}

// Removes what leads out beneath the node; true when something was removed.
bool RemoveBeneath(xmlNode* node) {
    bool removed = false;
    for (xmlNode* child = node->children; child != nullptr;) {
        xmlNode* next = child->next;
        if (child->type == XML_ELEMENT_NODE) {
            if (IsOutwardRelationship(child)) {
                xmlUnlinkNode(child);
                xmlFreeNode(child);
                removed = true;
            } else {
                const bool hyperlink = OneOf(kHyperlinkElements, Text(child->name));
                for (xmlAttr* attribute = child->properties; attribute != nullptr;
                     attribute = attribute->next) {
                    if (hyperlink ||
                        !IsUrlAttribute(NamespaceOf(child), NamespaceOf(attribute),
                                        Text(attribute->name)) ||
                        !LeadsOutOfPackage(ValueOf(attribute)))
                        continue;
                    // Emptied rather than removed: the element stays valid, and links nowhere.
                    xmlNodeSetContent(reinterpret_cast<xmlNode*>(attribute), BAD_CAST "");
                    removed = true;
                }
                removed |= RemoveBeneath(child);
            }
        }
        child = next;
    }
    return removed;
}

} // namespace

bool LeadsOutOfPackage(std::string_view reference) {
    // White space and control characters are dropped by URL parsers before they look.
    while (!reference.empty() && static_cast<unsigned char>(reference.front()) <= ' ')
        reference.remove_prefix(1);
    if (reference.empty() || reference.front() == '#')
        return false;
    if (reference.front() == '/' || reference.front() == '\\')
        return true;
    if (NamesScheme(reference))
        return true;
    // A way up anywhere in the path leaves the package.
    for (std::size_t at = 0; (at = reference.find("..", at)) != std::string_view::npos; at += 2) {
        const bool starts = at == 0 || reference[at - 1] == '/' || reference[at - 1] == '\\';
        const bool ends =
            at + 2 == reference.size() || reference[at + 2] == '/' || reference[at + 2] == '\\';
        if (starts && ends)
            return true;
    }
    return false;
}

XmlLinks RemoveOutwardLinks(std::string& xml) {
    Scan scan;
    if (!ScanPart(xml, scan))
        return XmlLinks::Unreadable;
    if (!scan.outward)
        return XmlLinks::None;
    // No network, no external DTD, no entity substituted: the parser reads the part alone.
    std::unique_ptr<xmlDoc, XmlDocFree> doc(
        xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE));
    if (doc == nullptr)
        return XmlLinks::Unreadable;
    if (!RemoveBeneath(reinterpret_cast<xmlNode*>(doc.get())))
        return XmlLinks::None;
    xmlChar* text = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc.get(), &text, &size, "UTF-8");
    std::unique_ptr<xmlChar, XmlFree> written(text);
    if (written == nullptr)
        return XmlLinks::Unreadable;
    xml.assign(reinterpret_cast<const char*>(written.get()), static_cast<std::size_t>(size));
    return XmlLinks::Removed;
}

} // namespace platform::office
