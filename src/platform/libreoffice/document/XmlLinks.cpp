// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/document/XmlLinks.h"

#include "platform/libreoffice/document/QuietXml.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <iterator>
#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlwriter.h>
#include <memory>
#include <vector>

namespace platform::office {
namespace {

constexpr std::string_view kRelationships =
    "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr std::string_view kXlink = "http://www.w3.org/1999/xlink";
constexpr std::string_view kSvg = "http://www.w3.org/2000/svg";
constexpr std::string_view kXmlns = "http://www.w3.org/2000/xmlns/";
constexpr std::string_view kHyperlinkType = "/hyperlink";
// The namespace of the attributes that name a relationship by its id, transitional and strict.
constexpr std::array<std::string_view, 2> kRelationshipReferences = {
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships",
    "http://purl.oclc.org/ooxml/officeDocument/relationships"};

// Attributes outside the XLink namespace that hold the URL of something drawn or loaded: SVG's
// own href, the picture of a form button, the code of an applet, a background in XHTML, the base
// (xml:base) that relative links would be resolved against, and the sources of a workbook's data
// connections (web queries, text files).
constexpr std::array<std::string_view, 9> kUrlAttributes = {
    "href", "src", "background", "codebase", "image-data", "data", "base", "url", "sourceFile"};

struct QualifiedName {
    std::string_view ns;
    std::string_view local;
};
// Elements whose link is only followed when someone clicks it: OpenDocument's hyperlinks in text
// and around drawings, and the event listeners of its forms, scripts and presentations (macros
// never run), also in the namespaces of OpenOffice.org 1's format.
constexpr std::array<QualifiedName, 10> kHyperlinkElements = {{
    {"urn:oasis:names:tc:opendocument:xmlns:text:1.0", "a"},
    {"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0", "a"},
    {"urn:oasis:names:tc:opendocument:xmlns:script:1.0", "event-listener"},
    {"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0", "event-listener"},
    {"urn:oasis:names:tc:opendocument:xmlns:form:1.0", "event-listener"},
    {"http://openoffice.org/2000/text", "a"},
    {"http://openoffice.org/2000/drawing", "a"},
    {"http://openoffice.org/2000/script", "event-listener"},
    {"http://openoffice.org/2000/presentation", "event-listener"},
    {"http://openoffice.org/2000/form", "event-listener"},
}};

// Office Open XML's elements whose relationship is only followed when someone clicks it (or
// points at it): hyperlinks in text, in drawings and on a sheet's cells.
constexpr std::array<QualifiedName, 8> kClickedElements = {{
    {"http://schemas.openxmlformats.org/wordprocessingml/2006/main", "hyperlink"},
    {"http://purl.oclc.org/ooxml/wordprocessingml/main", "hyperlink"},
    {"http://schemas.openxmlformats.org/drawingml/2006/main", "hlinkClick"},
    {"http://schemas.openxmlformats.org/drawingml/2006/main", "hlinkHover"},
    {"http://purl.oclc.org/ooxml/drawingml/main", "hlinkClick"},
    {"http://purl.oclc.org/ooxml/drawingml/main", "hlinkHover"},
    {"http://schemas.openxmlformats.org/spreadsheetml/2006/main", "hyperlink"},
    {"http://purl.oclc.org/ooxml/spreadsheetml/main", "hyperlink"},
}};

// Elements open at once: real documents nest a few hundred deep at most; the parser's stacks for
// this many stay within a few megabytes.
constexpr int kDeepestElement = 10000;
// The largest piece a parser must hold whole: one tag with its attributes, one comment. Real
// parts keep to a few megabytes (a picture inlined as data in an SVG part is the largest); a
// piece this size costs a few times as much while it is read and written. Text goes in pieces.
constexpr std::size_t kLargestPiece = 32u << 20;
// How much of a part is handed to the parser at a time.
constexpr std::size_t kChunk = 64u << 10;
// What the entities a part references may expand to in all, and what each reference counts for
// besides its text (the parser reads the entity's text afresh each time). Real parts reference a
// few namespaces by entity (the SVGs of a drawing program) or a word or two; this much costs the
// parser well under a second.
constexpr std::size_t kExpansion = 4u << 20;
constexpr std::size_t kReferenceCost = 64;

std::string_view Text(const xmlChar* text) {
    return text == nullptr ? std::string_view() : reinterpret_cast<const char*>(text);
}

template <std::size_t N>
bool OneOf(const std::array<std::string_view, N>& names, std::string_view name) {
    for (std::string_view candidate : names)
        if (candidate == name)
            return true;
    return false;
}

template <std::size_t N>
bool OneOf(const std::array<QualifiedName, N>& names, std::string_view ns, std::string_view local) {
    for (const QualifiedName& name : names)
        if (name.ns == ns && name.local == local)
            return true;
    return false;
}

bool IsHyperlinkElement(std::string_view ns, std::string_view local) {
    return OneOf(kHyperlinkElements, ns, local);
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
// when it leads to a web or mail address, which LibreOffice cannot reach, or when only hyperlink
// elements name it (`clicked`, see ClickedOnly). Otherwise a relationship is followed out of the
// package when it says so, or when its target names a scheme, which no part name does; inside, a
// target is a part's name, which may climb folders but stays in the package.
bool RelationshipLeadsOut(std::string_view type, std::string_view target, std::string_view mode,
                          bool clicked) {
    if (type.ends_with(kHyperlinkType)) {
        if (clicked)
            return false;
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
    if (attributeNamespace == kXmlns)
        return false; // a namespace declaration
    if (attributeNamespace.empty() && elementNamespace == kSvg)
        return name == "href";
    return OneOf(kUrlAttributes, name);
}

struct ContextFree {
    void operator()(xmlParserCtxt* context) const {
        if (context->myDoc != nullptr)
            xmlFreeDoc(context->myDoc);
        xmlFreeParserCtxt(context);
    }
};

// How a pass over a part ended.
enum class Pass {
    Read,      // whole, well-formed, not stopped
    Malformed, // the parser found it is not well-formed XML
    Refused,   // stopped by a handler, beyond a limit, or not readable
};

// What a pass over a part does with its SAX events; `Stop` ends the pass where it stands. The
// declarations of a part's DTD are common to every pass: internal entities of plain text are
// kept, to be expanded where they are referenced (within kExpansion); anything else declared ends
// the pass.
class PartHandler {
public:
    virtual ~PartHandler() = default;
    virtual void Fill(xmlSAXHandler& handler) = 0;

    static PartHandler& Of(void* context) {
        return *static_cast<PartHandler*>(static_cast<xmlParserCtxt*>(context)->_private);
    }
    void Stop() {
        m_stopped = true;
        xmlStopParser(m_context);
    }
    bool stopped() const { return m_stopped; }
    xmlParserCtxt* context() const { return m_context; }
    // Whether the part has a DTD, which a rewritten part goes without.
    bool declares() const { return m_declares; }

    // Feeds the part to a push parser a chunk at a time, so that nothing of it is held but the
    // piece being read.
    Pass Parse(XmlPart& part) {
        const QuietXml quiet;
        if (!part.Open())
            return Pass::Refused;
        std::vector<char> chunk(kChunk);
        long got = part.Read(chunk.data(), chunk.size());
        if (got < 0)
            return Pass::Refused;
        xmlSAXHandler handler{};
        handler.initialized = XML_SAX2_MAGIC;
        SilenceParser(handler);
        // The document the declarations are kept in.
        handler.startDocument = xmlSAX2StartDocument;
        handler.endDocument = EndDocument;
        handler.internalSubset = InternalSubset;
        handler.entityDecl = EntityDeclaration;
        handler.getEntity = Entity;
        handler.attributeDecl = AttributeDefault;
        Fill(handler);
        // The first bytes tell the parser the part's encoding.
        const std::unique_ptr<xmlParserCtxt, ContextFree> context(xmlCreatePushParserCtxt(
            &handler, nullptr, chunk.data(), static_cast<int>(got), nullptr));
        if (context == nullptr)
            return Pass::Refused;
        m_context = context.get();
        context->_private = this;
        // No network, no external DTD or entity: the parser reads the part alone. The entities
        // it keeps are substituted, so that both passes see what a parser that expands them reads.
        xmlCtxtUseOptions(context.get(), XML_PARSE_NONET | XML_PARSE_NOENT | XML_PARSE_NOERROR |
                                             XML_PARSE_NOWARNING | XML_PARSE_HUGE);
        bool end = got == 0;
        bool failed = false;
        while (!m_stopped && !end && !failed) {
            // The parser looks through what it holds for the end of the piece each time it is
            // fed: chunks that grow with a long piece keep the looking linear.
            const xmlParserInput* input = context->input;
            const std::size_t held =
                input == nullptr ? 0 : static_cast<std::size_t>(input->end - input->cur);
            if (held > kLargestPiece)
                return Pass::Refused;
            chunk.resize(std::max(kChunk, held / 2));
            got = part.Read(chunk.data(), chunk.size());
            if (got < 0)
                return Pass::Refused;
            end = got == 0;
            failed =
                xmlParseChunk(context.get(), chunk.data(), static_cast<int>(got), end ? 1 : 0) != 0;
        }
        if (m_stopped || context->errNo == XML_ERR_NO_MEMORY)
            return Pass::Refused;
        // A part the parser gave up on (bytes its encoding cannot convert) may leave it
        // well-formed as far as it read: only a document it ended without a fault is whole.
        return !failed && m_ended && context->wellFormed != 0 ? Pass::Read : Pass::Malformed;
    }

protected:
    // The parser reached the end of the document.
    virtual void Ended() {}

private:
    static void EndDocument(void* context) {
        PartHandler& handler = Of(context);
        handler.m_ended = true;
        handler.Ended();
    }

    static void InternalSubset(void* context, const xmlChar* name, const xmlChar* externalId,
                               const xmlChar* systemId) {
        Of(context).m_declares = true;
        xmlSAX2InternalSubset(context, name, externalId, systemId);
    }

    // An entity whose text holds markup or references, a parameter entity or an external one
    // would hide what a parser that expands it reads, and nested references are how a small part
    // multiplies itself in a parser: the pass ends at its declaration. (Character references are
    // decoded in the text by now.)
    static void EntityDeclaration(void* context, const xmlChar* name, int type,
                                  const xmlChar* publicId, const xmlChar* systemId,
                                  xmlChar* content) {
        const std::string_view text = Text(content);
        if (type != XML_INTERNAL_GENERAL_ENTITY ||
            text.find_first_of("<&") != std::string_view::npos) {
            Of(context).Stop();
            return;
        }
        xmlSAX2EntityDecl(context, name, type, publicId, systemId, content);
    }

    // Each reference costs its text and the parser's work for it: a part that references a long
    // entity many times ends the pass at the budget.
    static xmlEntity* Entity(void* context, const xmlChar* name) {
        PartHandler& handler = Of(context);
        xmlEntity* entity = xmlSAX2GetEntity(context, name);
        if (entity == nullptr || entity->etype != XML_INTERNAL_GENERAL_ENTITY)
            return entity;
        handler.m_expanded += static_cast<std::size_t>(entity->length) + kReferenceCost;
        if (handler.m_expanded > kExpansion) {
            handler.Stop();
            return nullptr;
        }
        return entity;
    }

    // Attribute defaults would add to elements what the part does not show; office documents
    // declare none.
    static void AttributeDefault(void* context, const xmlChar*, const xmlChar*, int, int,
                                 const xmlChar*, xmlEnumeration* values) {
        xmlFreeEnumeration(values); // the handler owns the list
        Of(context).Stop();
    }

    xmlParserCtxt* m_context = nullptr;
    bool m_stopped = false;
    bool m_declares = false;
    bool m_ended = false;
    std::size_t m_expanded = 0;
};

// Five pointers an attribute of SAX2: local name, prefix, namespace, start and end of the value.
struct Attribute {
    std::string_view local, prefix, ns, value;
};
Attribute AttributeAt(const xmlChar** attributes, int i) {
    const xmlChar** attribute = attributes + 5 * i;
    return {Text(attribute[0]), Text(attribute[1]), Text(attribute[2]),
            std::string_view(reinterpret_cast<const char*>(attribute[3]),
                             static_cast<std::size_t>(attribute[4] - attribute[3]))};
}

// What a relationship's attributes say.
struct Relationship {
    std::string_view id, type, target, mode;
};
Relationship RelationshipOf(int attributeCount, const xmlChar** attributes) {
    Relationship relationship;
    for (int i = 0; i < attributeCount; ++i) {
        const Attribute attribute = AttributeAt(attributes, i);
        if (!attribute.ns.empty())
            continue;
        if (attribute.local == "Id")
            relationship.id = attribute.value;
        else if (attribute.local == "Type")
            relationship.type = attribute.value;
        else if (attribute.local == "Target")
            relationship.target = attribute.value;
        else if (attribute.local == "TargetMode")
            relationship.mode = attribute.value;
    }
    return relationship;
}

bool OutwardRelationship(const Relationship& relationship, const RelationshipIds& clicked) {
    return RelationshipLeadsOut(relationship.type, relationship.target, relationship.mode,
                                clicked.contains(relationship.id));
}

bool OutwardRelationship(int attributeCount, const xmlChar** attributes,
                         const RelationshipIds& clicked) {
    return OutwardRelationship(RelationshipOf(attributeCount, attributes), clicked);
}

bool LeadsOut(const LinkTest& leadsOut, std::string_view elementNamespace, bool hyperlink,
              const Attribute& attribute) {
    return !hyperlink && IsUrlAttribute(elementNamespace, attribute.ns, attribute.local) &&
           leadsOut(attribute.value);
}

// The first pass: whether anything leads out, without writing anything.
class Scan final : public PartHandler {
public:
    Scan(const LinkTest& leadsOut, const RelationshipIds& clicked)
        : m_leadsOut(leadsOut), m_clicked(clicked) {}
    bool outward() const { return m_outward; }

private:
    void Fill(xmlSAXHandler& handler) override {
        handler.startElementNs = StartElement;
        handler.endElementNs = EndElement;
    }

    static Scan& Of(void* context) { return static_cast<Scan&>(PartHandler::Of(context)); }

    static void StartElement(void* context, const xmlChar* localName, const xmlChar*,
                             const xmlChar* uri, int, const xmlChar**, int attributeCount, int,
                             const xmlChar** attributes) {
        Scan& scan = Of(context);
        // Each open element costs the parser a little: real documents nest a few hundred deep.
        if (++scan.m_depth > kDeepestElement) {
            scan.Stop();
            return;
        }
        const std::string_view element = Text(localName);
        const std::string_view elementNamespace = Text(uri);
        if (IsRelationship(elementNamespace, element)) {
            scan.m_outward |= OutwardRelationship(attributeCount, attributes, scan.m_clicked);
            return;
        }
        const bool hyperlink = IsHyperlinkElement(elementNamespace, element);
        for (int i = 0; i < attributeCount; ++i)
            scan.m_outward |=
                LeadsOut(scan.m_leadsOut, elementNamespace, hyperlink, AttributeAt(attributes, i));
    }

    static void EndElement(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
        --Of(context).m_depth;
    }

    const LinkTest& m_leadsOut;
    const RelationshipIds& m_clicked;
    bool m_outward = false;
    int m_depth = 0;
};

// The hyperlinks of a list of relationships that would be taken out.
class HyperlinkScan final : public PartHandler {
public:
    RelationshipIds ids;

private:
    void Fill(xmlSAXHandler& handler) override { handler.startElementNs = StartElement; }

    static void StartElement(void* context, const xmlChar* localName, const xmlChar*,
                             const xmlChar* uri, int, const xmlChar**, int attributeCount, int,
                             const xmlChar** attributes) {
        if (!IsRelationship(Text(uri), Text(localName)))
            return;
        const Relationship relationship = RelationshipOf(attributeCount, attributes);
        if (relationship.type.ends_with(kHyperlinkType) && OutwardRelationship(relationship, {}))
            static_cast<HyperlinkScan&>(PartHandler::Of(context)).ids.emplace(relationship.id);
    }
};

// Which of the candidates a part names from hyperlink elements, and which from anything else.
class UseScan final : public PartHandler {
public:
    explicit UseScan(const RelationshipIds& candidates) : m_candidates(candidates) {}
    RelationshipIds clicked, other;

private:
    void Fill(xmlSAXHandler& handler) override {
        handler.startElementNs = StartElement;
        handler.endElementNs = EndElement;
    }

    static UseScan& Of(void* context) { return static_cast<UseScan&>(PartHandler::Of(context)); }

    static void StartElement(void* context, const xmlChar* localName, const xmlChar*,
                             const xmlChar* uri, int, const xmlChar**, int attributeCount, int,
                             const xmlChar** attributes) {
        UseScan& scan = Of(context);
        if (++scan.m_depth > kDeepestElement) {
            scan.Stop();
            return;
        }
        const bool hyperlink = OneOf(kClickedElements, Text(uri), Text(localName));
        for (int i = 0; i < attributeCount; ++i) {
            const Attribute attribute = AttributeAt(attributes, i);
            const auto candidate = scan.m_candidates.find(attribute.value);
            if (candidate == scan.m_candidates.end())
                continue;
            // Any attribute that holds the id may be how an importer finds it.
            const bool target = hyperlink && attribute.local == "id" &&
                                OneOf(kRelationshipReferences, attribute.ns);
            (target ? scan.clicked : scan.other).insert(*candidate);
        }
    }

    static void EndElement(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
        --Of(context).m_depth;
    }

    const RelationshipIds& m_candidates;
    int m_depth = 0;
};

struct WriterFree {
    void operator()(xmlTextWriter* writer) const { xmlFreeTextWriter(writer); }
};

struct Sink {
    const XmlOutput& output;
    bool failed = false;
};
int WriteOutput(void* context, const char* buffer, int length) {
    auto& sink = *static_cast<Sink*>(context);
    if (!sink.output(std::string_view(buffer, static_cast<std::size_t>(length)))) {
        sink.failed = true;
        return -1;
    }
    return length;
}
int CloseNothing(void*) {
    return 0;
}

// A string as the writer takes one.
const xmlChar* XmlText(const std::string& text) {
    return reinterpret_cast<const xmlChar*>(text.c_str());
}

std::string QualifiedNameOf(std::string_view prefix, std::string_view local) {
    return prefix.empty() ? std::string(local) : std::string(prefix) + ":" + std::string(local);
}

// The attribute that declares a namespace for the prefix.
std::string DeclarationOf(std::string_view prefix) {
    return prefix.empty() ? std::string("xmlns") : "xmlns:" + std::string(prefix);
}

// The second pass: the part written again event by event as it is read, without what leads
// out. Relationships that lead out go whole; attributes that do are emptied, so that the element
// stays valid and links nowhere.
class Rewrite final : public PartHandler {
public:
    Rewrite(xmlTextWriter* writer, const LinkTest& leadsOut, const RelationshipIds& clicked)
        : m_writer(writer), m_leadsOut(leadsOut), m_clicked(clicked) {}

private:
    void Fill(xmlSAXHandler& handler) override {
        handler.startDocument = StartDocument;
        handler.startElementNs = StartElement;
        handler.endElementNs = EndElement;
        handler.characters = Characters;
        handler.ignorableWhitespace = Characters;
        handler.cdataBlock = CData;
        handler.comment = Comment;
        handler.processingInstruction = Instruction;
    }

    static Rewrite& Of(void* context) { return static_cast<Rewrite&>(PartHandler::Of(context)); }

    // Whether the event is written: not inside a relationship that goes, nor after a failure.
    bool Writes() const { return m_skipFrom == 0 && !stopped(); }
    void Check(int written) {
        if (written < 0)
            Stop();
    }

    static void StartDocument(void* context) {
        xmlSAX2StartDocument(context);
        Rewrite& rewrite = Of(context);
        const int standalone = rewrite.context()->standalone;
        rewrite.Check(xmlTextWriterStartDocument(rewrite.m_writer, "1.0", "UTF-8",
                                                 standalone < 0    ? nullptr
                                                 : standalone == 1 ? "yes"
                                                                   : "no"));
    }
    void Ended() override {
        if (!stopped())
            Check(xmlTextWriterEndDocument(m_writer));
    }

    static void StartElement(void* context, const xmlChar* localName, const xmlChar* prefix,
                             const xmlChar* uri, int namespaceCount, const xmlChar** namespaces,
                             int attributeCount, int, const xmlChar** attributes) {
        Rewrite& rewrite = Of(context);
        ++rewrite.m_depth;
        if (!rewrite.Writes())
            return;
        const std::string_view element = Text(localName);
        const std::string_view elementNamespace = Text(uri);
        const bool relationship = IsRelationship(elementNamespace, element);
        if (relationship && OutwardRelationship(attributeCount, attributes, rewrite.m_clicked)) {
            rewrite.m_skipFrom = rewrite.m_depth;
            return;
        }
        xmlTextWriter* writer = rewrite.m_writer;
        rewrite.Check(
            xmlTextWriterStartElement(writer, XmlText(QualifiedNameOf(Text(prefix), element))));
        // Two pointers a declaration: prefix (none for the default namespace) and namespace.
        for (int i = 0; i < namespaceCount && rewrite.Writes(); ++i)
            rewrite.Check(xmlTextWriterWriteAttribute(
                writer, XmlText(DeclarationOf(Text(namespaces[2 * i]))), namespaces[2 * i + 1]));
        const bool hyperlink = !relationship && IsHyperlinkElement(elementNamespace, element);
        for (int i = 0; i < attributeCount && rewrite.Writes(); ++i) {
            const Attribute attribute = AttributeAt(attributes, i);
            const std::string value =
                !relationship &&
                        LeadsOut(rewrite.m_leadsOut, elementNamespace, hyperlink, attribute)
                    ? std::string()
                    : std::string(attribute.value);
            rewrite.Check(xmlTextWriterWriteAttribute(
                writer, XmlText(QualifiedNameOf(attribute.prefix, attribute.local)),
                XmlText(value)));
        }
    }

    static void EndElement(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
        Rewrite& rewrite = Of(context);
        if (rewrite.m_skipFrom == rewrite.m_depth)
            rewrite.m_skipFrom = 0;
        else if (rewrite.Writes())
            rewrite.Check(xmlTextWriterEndElement(rewrite.m_writer));
        --rewrite.m_depth;
    }

    // The parser hands text as a run of bytes; the writer wants it terminated.
    static std::basic_string<xmlChar> Terminated(const xmlChar* text, int length) {
        return {text, static_cast<std::size_t>(length)};
    }

    static void Characters(void* context, const xmlChar* text, int length) {
        Rewrite& rewrite = Of(context);
        if (rewrite.Writes())
            rewrite.Check(
                xmlTextWriterWriteString(rewrite.m_writer, Terminated(text, length).c_str()));
    }

    static void CData(void* context, const xmlChar* text, int length) {
        Rewrite& rewrite = Of(context);
        if (rewrite.Writes())
            rewrite.Check(
                xmlTextWriterWriteCDATA(rewrite.m_writer, Terminated(text, length).c_str()));
    }

    static void Comment(void* context, const xmlChar* text) {
        Rewrite& rewrite = Of(context);
        if (rewrite.Writes())
            rewrite.Check(xmlTextWriterWriteComment(rewrite.m_writer, text));
    }

    static void Instruction(void* context, const xmlChar* target, const xmlChar* data) {
        Rewrite& rewrite = Of(context);
        if (rewrite.Writes())
            rewrite.Check(xmlTextWriterWritePI(rewrite.m_writer, target, data));
    }

    xmlTextWriter* m_writer;
    const LinkTest& m_leadsOut;
    const RelationshipIds& m_clicked;
    int m_depth = 0;
    int m_skipFrom = 0; // the depth of a relationship being left out
};

bool Rewritten(XmlPart& part, const XmlOutput& output, const LinkTest& leadsOut,
               const RelationshipIds& clicked) {
    Sink sink{output};
    xmlOutputBuffer* buffer = xmlOutputBufferCreateIO(WriteOutput, CloseNothing, &sink, nullptr);
    if (buffer == nullptr)
        return false;
    // The writer owns the buffer from here, and flushes it when freed.
    std::unique_ptr<xmlTextWriter, WriterFree> writer(xmlNewTextWriter(buffer));
    if (writer == nullptr) {
        xmlOutputBufferClose(buffer);
        return false;
    }
    const bool copied = Rewrite(writer.get(), leadsOut, clicked).Parse(part) == Pass::Read;
    writer.reset();
    return copied && !sink.failed;
}

// A part in memory.
class MemoryPart final : public XmlPart {
public:
    explicit MemoryPart(std::string_view bytes) : m_bytes(bytes) {}
    bool Open() override {
        m_at = 0;
        return true;
    }
    long Read(char* buffer, std::size_t size) override {
        const std::size_t count = std::min(size, m_bytes.size() - m_at);
        m_bytes.copy(buffer, count, m_at);
        m_at += count;
        return static_cast<long>(count);
    }

private:
    std::string_view m_bytes;
    std::size_t m_at = 0;
};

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

RelationshipIds OutwardHyperlinks(XmlPart& relationships) {
    HyperlinkScan scan;
    return scan.Parse(relationships) == Pass::Read ? std::move(scan.ids) : RelationshipIds();
}

RelationshipIds ClickedOnly(XmlPart& part, const RelationshipIds& candidates) {
    if (candidates.empty())
        return {};
    UseScan scan(candidates);
    if (scan.Parse(part) != Pass::Read)
        return {};
    RelationshipIds only;
    std::set_difference(scan.clicked.begin(), scan.clicked.end(), scan.other.begin(),
                        scan.other.end(), std::inserter(only, only.end()), only.key_comp());
    return only;
}

XmlLinks RemoveOutwardLinks(XmlPart& part, const XmlOutput& output, const LinkTest& leadsOut,
                            const RelationshipIds& clicked) {
    Scan scan(leadsOut, clicked);
    switch (scan.Parse(part)) {
    case Pass::Read:
        break;
    case Pass::Malformed:
        return XmlLinks::Malformed;
    case Pass::Refused:
        return XmlLinks::Unreadable;
    }
    if (!scan.outward() && !scan.declares())
        return XmlLinks::None;
    return Rewritten(part, output, leadsOut, clicked) ? XmlLinks::Removed : XmlLinks::Unreadable;
}

XmlLinks RemoveOutwardLinks(std::string& xml, const LinkTest& leadsOut) {
    MemoryPart part(xml);
    std::string written;
    const XmlLinks result = RemoveOutwardLinks(
        part,
        [&written](std::string_view bytes) {
            written.append(bytes);
            return true;
        },
        leadsOut);
    if (result == XmlLinks::Removed)
        xml = std::move(written);
    return result;
}

} // namespace platform::office
