// SPDX-License-Identifier: AGPL-3.0-or-later
// "Powerpoint.Application" on LibreOffice Impress.
#include "platform/libreoffice/servers/OfficeServer.h"

namespace platform::office {
namespace {

// PowerPoint opens its own formats and the open presentation formats.
bool IsPowerPointFamily(const std::u16string& filter) {
    return filter.find(u"PowerPoint") != std::u16string::npos ||
           filter == u"Impress Office Open XML" || filter == u"impress8" ||
           filter == u"StarOffice XML (Impress)";
}

const OfficeServerDescription kPowerPoint = {
    .settings = {0x801 /* DisplayAlerts */},
    .collection = 0x7D1, // Presentations
    .quit = 0x7E5,
    .quitArguments = {0, 0, {}, {}},
    .open = 0x7D5, // FileName, ReadOnly, Untitled, WithWindow
    .openArguments = {1, 4, {1, 2, 3}, {0}},
    .family = IsPowerPointFamily,
    .saveAs = 0x7F4, // FileName, FileFormat, EmbedTrueTypeFonts
    .saveAsArguments = {1, 3, {1, 2}, {0}},
    .pdfFormat = 32,
    .pdfExportFilter = "impress_pdf_Export",
    .close = 0x7F7,
    .closeArguments = {0, 0, {}, {}},
};

} // namespace

HRESULT CreatePowerPointApplication(IDispatch** created) {
    return CreateOfficeApplication(kPowerPoint, created);
}

} // namespace platform::office
