/*
 * Empties the outward links of a package by editing its XML as text, without parsing it. A check
 * of a file's first bytes tells whether it is an OpenDocument package at all. For one that is, the
 * content and styles streams are read whole through LibreOffice's storage service, passed through
 * a text function that blanks the link values, and written back only if that changed them. The
 * storage is transacted, so the edits take effect with the commit at the end.
 */
#include "platform/libreoffice/uno/OdfLinks.h"

#include <array>
#include <com/sun/star/embed/ElementModes.hpp>
#include <com/sun/star/embed/StorageFactory.hpp>
#include <com/sun/star/embed/XStorage.hpp>
#include <com/sun/star/embed/XTransactedObject.hpp>
#include <com/sun/star/io/XStream.hpp>
#include <com/sun/star/io/XTruncate.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <fstream>
#include <string_view>

namespace platform::office {
namespace {

namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;

// The elements whose link LibreOffice follows while it loads or draws the document.
constexpr std::array<std::string_view, 11> kLinkingElements = {"draw:image",
                                                               "draw:object",
                                                               "draw:object-ole",
                                                               "draw:fill-image",
                                                               "draw:floating-frame",
                                                               "draw:plugin",
                                                               "draw:applet",
                                                               "style:background-image",
                                                               "text:section-source",
                                                               "table:table-source",
                                                               "table:cell-range-source"};

// As LibreOffice tells a part of the package from a link: an absolute path, a way up, or a
// scheme before the first slash leads out.
bool LeadsOut(std::string_view link) {
    if (link.empty())
        return false;
    if (link[0] == '/' || link.rfind("../", 0) == 0)
        return true;
    for (char c : link) {
        if (c == '/')
            return false;
        if (c == ':')
            return true;
    }
    return false;
}

std::string ElementBefore(const std::string& xml, std::size_t at) {
    // A raw '<' cannot stand in an attribute value in well-formed XML, so the nearest one before
    // the attribute opens its own tag. For `<draw:image xlink:href=` the result is "draw:image".
    const auto open = xml.rfind('<', at);
    if (open == std::string::npos)
        return {};
    const auto end = xml.find_first_of(" \t\r\n/>", open + 1);
    return xml.substr(open + 1, (end == std::string::npos ? xml.size() : end) - open - 1);
}

} // namespace

std::string WithOutwardLinksEmptied(const std::string& xml) {
    static constexpr std::string_view kHref = "xlink:href=";
    std::string result = xml;
    // `at` stays valid after an erase, which only removes text behind it. Going on from at + 1
    // also passes over matches that were left alone.
    for (auto at = result.find(kHref); at != std::string::npos; at = result.find(kHref, at + 1)) {
        const auto quote = at + kHref.size();
        if (quote >= result.size() || (result[quote] != '"' && result[quote] != '\''))
            continue;
        // The value ends at the same kind of quote that opened it, as the other kind may occur
        // inside. Without a closing quote the search ends and the rest stays as it is.
        const auto close = result.find(result[quote], quote + 1);
        if (close == std::string::npos)
            break;
        const std::string element = ElementBefore(result, at);
        const bool linking = std::find(kLinkingElements.begin(), kLinkingElements.end(), element) !=
                             kLinkingElements.end();
        if (linking && LeadsOut(std::string_view(result).substr(quote + 1, close - quote - 1)))
            result.erase(quote + 1, close - quote - 1);
    }
    return result;
}

bool IsOpenDocumentPackage(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // Enough for the test below: 30 bytes of fixed header, 8 of name and 35 of type prefix come to
    // 73.
    std::string start(96, '\0');
    file.read(start.data(), static_cast<std::streamsize>(start.size()));
    // Cut to what was really read; a file that could not be opened leaves an empty string, which
    // fails the first test.
    start.resize(static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0)));
    // A local file header, the name "mimetype" at 30, its stored text right after.
    return start.rfind("PK\x03\x04", 0) == 0 && start.compare(30, 8, "mimetype") == 0 &&
           start.find("application/vnd.oasis.opendocument.", 38) == 38;
}

void EmptyOutwardLinks(const Reference<css::uno::XComponentContext>& remote,
                       const rtl::OUString& packageUrl) {
    const css::uno::Any arguments[] = {css::uno::Any(packageUrl),
                                       css::uno::Any(css::embed::ElementModes::READWRITE)};
    // The storage factory is only offered through the deprecated single-service interface.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Reference<css::embed::XStorage> storage(
        css::embed::StorageFactory::create(remote)->createInstanceWithArguments(
            css::uno::Sequence<css::uno::Any>(arguments, 2)),
        UNO_QUERY_THROW);
#pragma GCC diagnostic pop
    for (const char* part : {"content.xml", "styles.xml"}) {
        const rtl::OUString name = rtl::OUString::createFromAscii(part);
        // A package may lack either part, and opening a missing one for writing could create it.
        if (!storage->hasByName(name))
            continue;
        Reference<css::io::XStream> stream =
            storage->openStreamElement(name, css::embed::ElementModes::READWRITE);
        std::string xml;
        css::uno::Sequence<sal_Int8> chunk;
        auto input = stream->getInputStream();
        // Read to the end before any search, since a link could otherwise be split between two
        // chunks.
        while (input->readBytes(chunk, 65536) > 0)
            xml.append(reinterpret_cast<const char*>(chunk.getConstArray()),
                       static_cast<std::size_t>(chunk.getLength()));
        const std::string emptied = WithOutwardLinksEmptied(xml);
        if (emptied != xml) {
            // Truncated first because the emptied text is shorter than the old one, whose tail
            // would otherwise remain behind it.
            Reference<css::io::XTruncate>(stream->getOutputStream(), UNO_QUERY_THROW)->truncate();
            auto output = stream->getOutputStream();
            output->writeBytes(
                css::uno::Sequence<sal_Int8>(reinterpret_cast<const sal_Int8*>(emptied.data()),
                                             static_cast<sal_Int32>(emptied.size())));
            output->closeOutput();
        }
        // Each stream is released before the storage that holds it is committed.
        Reference<css::lang::XComponent>(stream, UNO_QUERY_THROW)->dispose();
    }
    // Without this commit the changes to the streams would be dropped when the storage is
    // disposed.
    Reference<css::embed::XTransactedObject>(storage, UNO_QUERY_THROW)->commit();
    Reference<css::lang::XComponent>(storage, UNO_QUERY_THROW)->dispose();
}

} // namespace platform::office
