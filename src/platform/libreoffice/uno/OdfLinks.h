// Links out of OpenDocument packages, taken out before LibreOffice loads them.
#pragma once

#include <com/sun/star/uno/XComponentContext.hpp>
#include <string>

namespace platform::office {

// Whether the file is an OpenDocument package (its first part names an OpenDocument type).
bool IsOpenDocumentPackage(const std::string& path);

// The package's content and styles with every link of a picture, object, frame, linked section
// or linked table that points out of the package emptied, so that nothing outside is read or
// fetched; hyperlinks stay. The package at the file URL is changed in place, through
// LibreOffice's own package storage: give it a private copy.
void EmptyOutwardLinks(
    const com::sun::star::uno::Reference<com::sun::star::uno::XComponentContext>& remote,
    const rtl::OUString& packageUrl);

// The text with such links emptied; exposed for the tests of its parsing.
std::string WithOutwardLinksEmptied(const std::string& xml);

} // namespace platform::office
