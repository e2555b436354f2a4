// SPDX-License-Identifier: AGPL-3.0-or-later
// One document's conversion in a running LibreOffice: its private copy checked, loaded as the
// application would open it, written as PDF and closed, all on LibreOffice's main thread.
#include "platform/libreoffice/uno/UnoSession.h"

#include "platform/kernel/Utf8.h"
#include "platform/libreoffice/document/FileSniff.h"
#include "platform/libreoffice/document/PackageLinks.h"
#include "platform/libreoffice/process/OfficeSettings.h"
#include "platform/libreoffice/uno/FileUrl.h"
#include "platform/libreoffice/uno/ImportFilter.h"
#include "platform/libreoffice/uno/MainThreadCall.h"

#include <algorithm>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/document/XExporter.hpp>
#include <com/sun/star/document/XFilter.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/io/IOException.hpp>
#include <com/sun/star/io/XOutputStream.hpp>
#include <com/sun/star/io/XStream.hpp>
#include <com/sun/star/io/XTruncate.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/IllegalArgumentException.hpp>
#include <com/sun/star/ucb/SimpleFileAccess.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <filesystem>
#include <vector>

namespace platform::office {
namespace {

using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

css::beans::PropertyValue Property(const char* name, const Any& value) {
    css::beans::PropertyValue property;
    property.Name = rtl::OUString::createFromAscii(name);
    property.Value = value;
    return property;
}

Sequence<css::beans::PropertyValue>
Properties(std::initializer_list<css::beans::PropertyValue> properties) {
    return Sequence<css::beans::PropertyValue>(properties.begin(),
                                               static_cast<sal_Int32>(properties.size()));
}

rtl::OUString FilterOf(const Reference<css::lang::XComponent>& document) {
    Reference<css::frame::XModel> model(document, UNO_QUERY);
    if (!model.is())
        return {};
    for (const auto& argument : model->getArgs()) {
        rtl::OUString filter;
        if (argument.Name == "FilterName" && (argument.Value >>= filter))
            return filter;
    }
    return {};
}

// Where the caller has the document, as LibreOffice's converter names it: what its path fields
// print, and what links relative to it are relative to. An absolute path as it is; a relative
// one resolved against the current folder as a relative URL is, its `.` and `..` taken out.
// Symbolic links stay as named.
rtl::OUString LocationOf(const std::wstring& path) {
    const std::string named = platform::ToUtf8(path);
    if (named.empty() || named.front() == '/')
        return FileUrl(named);
    std::vector<std::string> segments;
    std::string joined = std::filesystem::current_path().string() + "/" + named;
    for (std::size_t at = 1, end = 0; at <= joined.size(); at = end + 1) {
        end = std::min(joined.find('/', at), joined.size());
        const std::string segment = joined.substr(at, end - at);
        if (segment == "..") {
            if (!segments.empty())
                segments.pop_back();
        } else if (segment != ".") {
            segments.push_back(segment);
        }
    }
    std::string location;
    for (const std::string& segment : segments)
        location += "/" + segment;
    return FileUrl(location);
}

} // namespace

std::string UnoSession::Export(const std::wstring& path, const FilterTest& accepted,
                               const char* filterName) {
    if (!m_desktop.is())
        throw css::lang::DisposedException("LibreOffice has ended", {});
    const rtl::OUString location = LocationOf(path);
    const std::string copy = IncomingCopy(path);
    // Numbered over the LibreOffice's life: the file of a document before can never be taken for
    // this one's.
    const std::string exported =
        m_profile.folder() + "/export-" + std::to_string(m_documentsBefore + ++m_exports) + ".pdf";
    const rtl::OUString exportUrl = FileUrl(exported);
    // Loaded, written and closed in one go on LibreOffice's main thread, as its own conversion
    // does, so that LibreOffice never turns to a loaded document between calls: building the
    // side windows of some documents (comments holding pictures) ends a LibreOffice without
    // user interface files.
    OnMainThread([&] {
        const Reference<css::lang::XComponent> document =
            LoadAsTheApplication(copy, location, accepted);
        try {
            WritePdf(document, exportUrl, filterName);
        } catch (...) {
            Close(document);
            throw;
        }
        Close(document);
    });
    ++m_openDocuments;
    return exported;
}

std::string UnoSession::IncomingCopy(const std::wstring& path) {
    // The user's file is read once, into the copy; whatever is asked of it later asks the copy.
    const std::string copy = m_exchange->Import(platform::ToUtf8(path));
    if (copy.empty())
        throw css::lang::IllegalArgumentException("the document cannot be read", {}, 0);
    if (HasPackageExtension(copy) && !StartsAsPackage(copy))
        throw css::lang::IllegalArgumentException("the document is damaged", {}, 0);
    if (!RemoveOutwardLinksFromDocument(copy, PackageCheckTimeLimit()))
        throw css::lang::IllegalArgumentException("the document cannot be checked for links", {},
                                                  0);
    return copy;
}

Reference<css::lang::XComponent> UnoSession::LoadAsTheApplication(const std::string& copy,
                                                                  const rtl::OUString& location,
                                                                  const FilterTest& accepted) {
    const rtl::OUString copyUrl = FileUrl(copy);
    // The document is read from the private copy but loaded at the caller's location, so that
    // nothing of the profile's path reaches what it prints. The stream is LibreOffice's own, so
    // the bytes never cross the pipe; each load takes a fresh one.
    const Reference<css::ucb::XSimpleFileAccess3> files =
        css::ucb::SimpleFileAccess::create(m_remote);
    const auto loadingFrom = [&] {
        return Properties({
            Property("Hidden", Any(true)),
            Property("ReadOnly", Any(true)),
            Property("MacroExecutionMode", Any(css::document::MacroExecMode::NEVER_EXECUTE)),
            Property("UpdateDocMode", Any(css::document::UpdateDocMode::NO_UPDATE)),
            Property("InputStream", Any(files->openFileRead(copyUrl))),
        });
    };
    Reference<css::lang::XComponent> document =
        m_desktop->loadComponentFromURL(location, "_blank", 0, loadingFrom());
    if (!document.is())
        throw css::lang::IllegalArgumentException("the document cannot be opened", {}, 0);
    const rtl::OUString filter = FilterOf(document);
    std::u16string name(reinterpret_cast<const char16_t*>(filter.getStr()),
                        static_cast<std::size_t>(filter.getLength()));
    // Where detection chose another import than the application's, loaded again with that.
    if (const auto preferred = PreferredImport(name, copy)) {
        Close(document);
        document = m_desktop->loadComponentFromURL(location, "_blank", 0,
                                                   WithImport(loadingFrom(), *preferred));
        if (!document.is())
            throw css::lang::IllegalArgumentException("the document cannot be opened", {}, 0);
        name = preferred->filter;
    }
    // The plain-text importers take any bytes; the applications open only what reads as text.
    if (!accepted(name) || (IsPlainTextFilter(name) && !LooksLikeText(copy))) {
        Close(document);
        throw css::lang::IllegalArgumentException("the file is not of this application's kind", {},
                                                  0);
    }
    return document;
}

void UnoSession::WritePdf(const Reference<css::lang::XComponent>& document,
                          const rtl::OUString& url, const char* filterName) {
    // The export filter itself, as storeToURL runs it, but without the document's medium: a
    // document that an import read whole has let go of its stream, and storing would find the
    // caller's file, which LibreOffice may not open, where the copy was.
    const Reference<css::document::XFilter> filter(
        m_remote->getServiceManager()->createInstanceWithContext("com.sun.star.comp.PDF.PDFFilter",
                                                                 m_remote),
        UNO_QUERY_THROW);
    Reference<css::document::XExporter>(filter, UNO_QUERY_THROW)->setSourceDocument(document);
    // Opened for writing, a file keeps what it held beyond what is written: emptied first.
    const Reference<css::io::XStream> file =
        css::ucb::SimpleFileAccess::create(m_remote)->openFileReadWrite(url);
    Reference<css::io::XTruncate>(file, UNO_QUERY_THROW)->truncate();
    const Reference<css::io::XOutputStream> output = file->getOutputStream();
    const bool written = filter->filter(
        Properties({Property("FilterName", Any(rtl::OUString::createFromAscii(filterName))),
                    Property("OutputStream", Any(output))}));
    output->closeOutput();
    if (!written)
        throw css::io::IOException("the PDF cannot be written", {});
}

void UnoSession::OnMainThread(const std::function<void()>& work) {
    CallOnMainThread(m_remote, work, [this] { return m_process.HasExited(); });
}

void UnoSession::Close(const Reference<css::lang::XComponent>& document) {
    Reference<css::util::XCloseable> closeable(document, UNO_QUERY);
    if (closeable.is())
        closeable->close(true);
    else if (document.is())
        document->dispose();
}

} // namespace platform::office
