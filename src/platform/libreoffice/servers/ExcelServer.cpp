// SPDX-License-Identifier: AGPL-3.0-or-later
// "Excel.Application" on LibreOffice Calc.
#include "platform/libreoffice/servers/OfficeServer.h"

namespace platform::office {
namespace {

// Excel opens its own formats, the open spreadsheet formats, and HTML tables, CSV and text,
// which "export to Excel" files often are.
bool IsExcelFamily(const std::u16string& filter) {
    return filter.find(u"Excel") != std::u16string::npos || filter == u"Calc Office Open XML" ||
           filter == u"calc8" || filter == u"StarOffice XML (Calc)" ||
           filter == u"calc_HTML_WebQuery" || filter == u"HTML (StarCalc)" ||
           filter == u"Text - txt - csv (StarCalc)";
}

const OfficeServerDescription kExcel = {
    .settings = {0x157 /* DisplayAlerts */, 0x22E /* Visible */},
    .collection = 0x23C, // Workbooks
    .quit = 0x12E,
    .quitArguments = {0, 0, {}, {}},
    .open = 0x2AA, // FileName, UpdateLinks, ReadOnly, Format, Password, WriteResPassword,
                   // IgnoreReadOnlyRecommended, Origin, Delimiter, Editable, Notify, Converter,
                   // AddToMru, Local, CorruptLoad
    .openArguments = {1, 15, {1, 2, 3, 6, 7, 9, 10, 11, 12, 13, 14}, {0, 4, 5, 8}},
    .family = IsExcelFamily,
    .saveAs = 0x11C, // FileName, FileFormat, Password, WriteResPassword, ReadOnlyRecommended,
                     // CreateBackup, AccessMode, ConflictResolution, AddToMru, TextCodepage,
                     // TextVisualLayout, Local
    .saveAsArguments = {1, 12, {1, 4, 5, 6, 7, 8, 9, 10, 11}, {0, 2, 3}},
    .pdfFormat = 57,
    .pdfExportFilter = "calc_pdf_Export",
    // SaveChanges, FileName, RouteWorkbook: the file name is only read when changes are saved,
    // which never happens here, so it may be of any type.
    .close = 0x115,
    .closeArguments = {0, 3, {0, 2}, {}},
};

} // namespace

HRESULT CreateExcelApplication(IDispatch** created) {
    return CreateOfficeApplication(kExcel, created);
}

} // namespace platform::office
