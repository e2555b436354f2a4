// SPDX-License-Identifier: AGPL-3.0-or-later
// "Word.Application" on LibreOffice Writer.
#include "platform/libreoffice/servers/OfficeServer.h"

namespace platform::office {
namespace {

// Word opens its own formats, the open formats it reads, and RTF, HTML and plain text, which
// "export to Word" files often are.
bool IsWordFamily(const std::u16string& filter) {
    return filter.find(u"Word") != std::u16string::npos || filter == u"Office Open XML Text" ||
           filter == u"Rich Text Format" || filter == u"writer8" ||
           filter == u"StarOffice XML (Writer)" || filter == u"HTML" ||
           filter == u"HTML (StarWriter)" || filter == u"Text" || filter == u"Text (encoded)";
}

const OfficeServerDescription kWord = {
    .settings = {0x5E /* DisplayAlerts */, 0x17 /* Visible */},
    .collection = 0x6, // Documents
    .quit = 0x451,     // SaveChanges, OriginalFormat, RouteDocument
    .quitArguments = {0, 3, {0, 1, 2}, {}},
    .open = 0xF, // FileName, ConfirmConversions, ReadOnly, AddToRecentFiles, PasswordDocument,
                 // PasswordTemplate, Revert, WritePasswordDocument, WritePasswordTemplate,
                 // Format, Encoding, Visible, OpenAndRepair, DocumentDirection,
                 // NoEncodingDialog, XMLTransform
    .openArguments = {1, 16, {1, 2, 3, 6, 9, 10, 11, 12, 13, 14}, {0, 4, 5, 7, 8, 15}},
    .family = IsWordFamily,
    .saveAs = 0x66, // FileName, FileFormat, LockComments, Password, AddToRecentFiles,
                    // WritePassword, ReadOnlyRecommended, EmbedTrueTypeFonts,
                    // SaveNativePictureFormat, SaveFormsData, SaveAsAOCELetter, ...
    .saveAsArguments = {1, 16, {1, 2, 4, 6, 7, 8, 9, 10}, {0, 3, 5}},
    .pdfFormat = 17,
    .pdfExportFilter = "writer_pdf_Export",
    .close = 0x451, // SaveChanges, OriginalFormat, RouteDocument
    .closeArguments = {0, 3, {0, 1, 2}, {}},
};

} // namespace

HRESULT CreateWordApplication(IDispatch** created) {
    return CreateOfficeApplication(kWord, created);
}

} // namespace platform::office
