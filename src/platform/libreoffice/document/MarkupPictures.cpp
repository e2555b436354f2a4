// SPDX-License-Identifier: AGPL-3.0-or-later
// Pictures in HTML, XML and text (InlinePictures.h).
#include "platform/libreoffice/document/InlinePictures.h"
#include "platform/libreoffice/document/MarkupText.h"
#include "platform/libreoffice/document/PictureLinks.h"
#include "platform/libreoffice/document/QuietXml.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <libxml/parser.h>
#include <memory>

namespace platform::office {
namespace {

// Elements open at once, as the package check allows.
constexpr int kDeepestElement = 10000;
// How much of a document is handed to the XML parser at a time.
constexpr std::size_t kChunk = 64u << 10;

constexpr std::string_view kBase64Characters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";

// Where the URL starting at `at` ends: at the quote that opened it, or where an unquoted
// attribute or CSS's url() would end. Only the document's own quotes count: a reference to one
// is part of the value.
std::size_t UrlEnd(std::string_view text, std::size_t at) {
    std::size_t before = at;
    while (before > 0 && IsMarkupSpace(text[before - 1]))
        --before;
    const char opener = before > 0 ? text[before - 1] : '\0';
    std::string_view closers = " \t\r\n\f\"'()<>";
    if (opener == '"')
        closers = "\"";
    else if (opener == '\'')
        closers = "'";
    else if (opener == '=')
        closers = " \t\r\n\f>";
    const std::size_t end = text.find_first_of(closers, at);
    return end == std::string_view::npos ? text.size() : end;
}

// Element text or CDATA that may be a picture in base64: nothing but its characters and white
// space.
bool MayBeBase64(std::string_view text) {
    bool any = false;
    for (char c : text) {
        if (IsMarkupSpace(c))
            continue;
        if (kBase64Characters.find(c) == std::string_view::npos)
            return false;
        any = true;
    }
    return any;
}

// What a picture's bytes come to, as an edit of `length` bytes at `at` written as
// `Encoded(cleaned)`, or a refusal.
template <typename Encoding>
void CheckPicture(std::string picture, std::size_t at, std::size_t length, const char* what,
                  Encoding encoded, PictureScan& scan) {
    switch (RemoveOutwardLinksFromPicture(picture)) {
    case XmlLinks::None:
        return;
    case XmlLinks::Removed:
        scan.edits.push_back({at, length, encoded(picture)});
        return;
    case XmlLinks::Malformed:
    case XmlLinks::Unreadable:
        if (scan.refusal.empty())
            scan.refusal = std::string(what) + " may be an SVG that cannot be checked for links";
        return;
    }
}

void CheckDataUrls(std::string_view text, PictureScan& scan) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c != 'd' && c != 'D' && c != '&')
            continue;
        if (SpelledAt(text, at, "data:") == 0)
            continue;
        const std::size_t end = UrlEnd(text, at);
        CheckPicture(
            DataUrlContent(DecodeReferences(text.substr(at, end - at))), at, end - at,
            "a data: URL",
            [](std::string_view picture) { return "data:image/svg+xml;base64," + Base64(picture); },
            scan);
        at = end;
    }
}

void CheckText(std::string_view text, std::size_t at, std::size_t length, bool references,
               PictureScan& scan) {
    const std::string_view run = text.substr(at, length);
    // A character that is neither base64 nor part of a reference stays what it is once the
    // references are decoded: most text is passed over without a copy.
    if (!std::all_of(run.begin(), run.end(), [references](char c) {
            return IsMarkupSpace(c) || kBase64Characters.find(c) != std::string_view::npos ||
                   (references && (c == '&' || c == '#' || c == ';'));
        }))
        return;
    const std::string decoded = references ? DecodeReferences(run) : std::string(run);
    if (!MayBeBase64(decoded))
        return;
    CheckPicture(
        FromBase64(decoded), at, length, "an element's base64 text",
        [](std::string_view picture) { return Base64(picture); }, scan);
}

// The runs of text between tags, and the content of CDATA sections.
void CheckTexts(std::string_view text, PictureScan& scan) {
    constexpr std::string_view kCdata = "<![CDATA[";
    std::size_t at = 0;
    while (at < text.size()) {
        if (text.substr(at).starts_with(kCdata)) {
            const std::size_t start = at + kCdata.size();
            const std::size_t end = std::min(text.find("]]>", start), text.size());
            CheckText(text, start, end - start, false, scan);
            at = end + 3;
        } else if (text[at] == '<') {
            const std::size_t end = text.find('>', at);
            at = end == std::string_view::npos ? text.size() : end + 1;
        } else {
            const std::size_t end = std::min(text.find('<', at), text.size());
            CheckText(text, at, end - at, true, scan);
            at = end;
        }
    }
}

// The XML parser's pass. Flat ODF's import takes a picture from the text of its element, however
// comments and CDATA sections split it; WordML's takes a list bullet's from a binData element's
// text with its descendants'. Each element's own text is checked whole, and a binData element's
// with all it holds.
class XmlPictureScan {
public:
    bool Run(std::string_view text, std::string& why) {
        // Bytes its encoding cannot convert are reported outside the parser's context.
        const QuietXml quiet;
        xmlSAXHandler handler{};
        handler.initialized = XML_SAX2_MAGIC;
        handler.serror = [](void*, xmlError*) {};
        handler.startElementNs = StartElement;
        handler.endElementNs = EndElement;
        handler.characters = Characters;
        handler.cdataBlock = Characters;
        handler.entityDecl = [](void* context, const xmlChar*, int, const xmlChar*, const xmlChar*,
                                xmlChar*) {
            Of(context).Refuse("it declares entities, which may spell a picture");
        };
        handler.attributeDecl = [](void* context, const xmlChar*, const xmlChar*, int, int,
                                   const xmlChar*, xmlEnumeration* values) {
            xmlFreeEnumeration(values);
            Of(context).Refuse("it declares attribute defaults, which may spell a picture");
        };
        const std::size_t first = std::min(text.size(), kChunk);
        struct ContextFree {
            void operator()(xmlParserCtxt* context) const {
                if (context->myDoc != nullptr)
                    xmlFreeDoc(context->myDoc);
                xmlFreeParserCtxt(context);
            }
        };
        const std::unique_ptr<xmlParserCtxt, ContextFree> context(xmlCreatePushParserCtxt(
            &handler, nullptr, text.data(), static_cast<int>(first), nullptr));
        if (context == nullptr)
            return true; // no XML: the markup passes have seen it
        m_context = context.get();
        context->_private = this;
        xmlCtxtUseOptions(context.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                                             XML_PARSE_HUGE);
        for (std::size_t at = first; m_why.empty();) {
            const std::size_t count = std::min(kChunk, text.size() - at);
            const bool end = at + count == text.size();
            if (xmlParseChunk(context.get(), text.data() + at, static_cast<int>(count),
                              end ? 1 : 0) != 0 ||
                end)
                break;
            at += count;
        }
        why = m_why;
        return m_why.empty();
    }

private:
    static XmlPictureScan& Of(void* context) {
        return *static_cast<XmlPictureScan*>(static_cast<xmlParserCtxt*>(context)->_private);
    }

    void Refuse(std::string why) {
        if (m_why.empty())
            m_why = std::move(why);
        xmlStopParser(m_context);
    }

    void Check(std::string picture, const char* what) {
        if (RemoveOutwardLinksFromPicture(picture) != XmlLinks::None)
            Refuse(std::string(what) + " holds a picture that links out or cannot be checked");
    }

    static void StartElement(void* context, const xmlChar* localName, const xmlChar*,
                             const xmlChar*, int, const xmlChar**, int attributeCount, int,
                             const xmlChar** attributes) {
        XmlPictureScan& scan = Of(context);
        if (scan.m_texts.size() >= kDeepestElement) {
            scan.Refuse("its elements nest too deep to be checked");
            return;
        }
        scan.m_texts.emplace_back();
        if (scan.m_binData == 0 &&
            std::string_view(reinterpret_cast<const char*>(localName)) == "binData")
            scan.m_binData = scan.m_texts.size();
        // Five pointers an attribute: local name, prefix, namespace, start and end of the value.
        for (int i = 0; i < attributeCount && scan.m_why.empty(); ++i) {
            const std::string_view value(
                reinterpret_cast<const char*>(attributes[5 * i + 3]),
                static_cast<std::size_t>(attributes[5 * i + 4] - attributes[5 * i + 3]));
            for (std::size_t at = 0; at < value.size() && scan.m_why.empty(); ++at)
                if (StartsWithIgnoringCase(value.substr(at), "data:"))
                    scan.Check(DataUrlContent(value.substr(at)), "an attribute");
        }
    }

    static void EndElement(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
        XmlPictureScan& scan = Of(context);
        if (scan.m_texts.empty())
            return;
        if (MayBeBase64(scan.m_texts.back()))
            scan.Check(FromBase64(scan.m_texts.back()), "an element's text");
        if (scan.m_binData == scan.m_texts.size()) {
            if (MayBeBase64(scan.m_binDataText))
                scan.Check(FromBase64(scan.m_binDataText), "a binData element's text");
            scan.m_binData = 0;
            scan.m_binDataText.clear();
        }
        scan.m_texts.pop_back();
    }

    static void Characters(void* context, const xmlChar* text, int length) {
        XmlPictureScan& scan = Of(context);
        const std::string_view piece(reinterpret_cast<const char*>(text),
                                     static_cast<std::size_t>(length));
        if (!scan.m_texts.empty())
            scan.m_texts.back().append(piece);
        if (scan.m_binData != 0)
            scan.m_binDataText.append(piece);
    }

    xmlParserCtxt* m_context = nullptr;
    std::vector<std::string> m_texts; // of the open elements
    std::size_t m_binData = 0;        // how many are open up to a binData element, if one is
    std::string m_binDataText;
    std::string m_why;
};

} // namespace

PictureScan ScanMarkupPictures(std::string_view text) {
    PictureScan scan;
    CheckDataUrls(text, scan);
    CheckTexts(text, scan);
    std::sort(scan.edits.begin(), scan.edits.end(),
              [](const PictureEdit& a, const PictureEdit& b) { return a.at < b.at; });
    return scan;
}

bool XmlPicturesStayIn(std::string_view text, std::string& why) {
    return XmlPictureScan().Run(text, why);
}

} // namespace platform::office
