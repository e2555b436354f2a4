// SPDX-License-Identifier: AGPL-3.0-or-later
#include "job/ConvertDocument.h"

#include "app/WorkingFolders.h"
#include "job/IntermediatePdf.h"
#include "job/OutputFolder.h"
#include "job/SourceKind.h"
#include "office/OfficeExporters.h"
#include "platform/com/Com.h"
#include "platform/kernel/FileApi.h"
#include "platform/kernel/InUseMark.h"
#include "platform/kernel/Shlwapi.h"
#include "platform/kernel/Termination.h"
#include "raster/ConvertPdfToJpeg.h"

#include <cstdint>
#include <string>

namespace {

using Exporter = int (*)(const wchar_t* sourcePath, const wchar_t* pdfPath);

// A null result means that no office export applies; ConvertDocument then goes on to its PDF
// branch.
Exporter ExporterFor(SourceKind kind) {
    switch (kind) {
    case SourceKind::Word:
        return &ConvertWordToPdf;
    case SourceKind::Excel:
        return &ConvertExcelToPdf;
    case SourceKind::PowerPoint:
        return &ConvertPptToPdf;
    default:
        return nullptr;
    }
}

// Exports first and rasterises from the exported PDF. A wanted PDF is written beside the pictures,
// so folder "out/" and stem "a" give "out/a.pdf", and it stays even if rasterising fails.
// Otherwise a reserved name in Temp is used, and only that path is given to the two guards below.
int ExportAndRasterise(Exporter exporter, const std::wstring& source, const std::wstring& folder,
                       const std::wstring& stem, bool wantPdf, bool wantPictures, int dpi) {
    const std::wstring pdfPath =
        wantPdf ? folder + stem + L".pdf" : ReserveIntermediatePdf(g_strTempDir);
    // Marked while in use, so that a later job clears it if this one is killed.
    const platform::InUseMark inUse(wantPdf ? std::wstring() : pdfPath);
    // A job that is told to end leaves no intermediate PDF behind.
    const platform::RemoveOnTermination intermediate(wantPdf ? std::wstring() : pdfPath);
    int result = exporter(source.c_str(), pdfPath.c_str());
    if (result != 0 && !wantPdf)
        ReleaseUnusedIntermediatePdf(pdfPath);
    if (result == 0 && wantPictures) {
        // The rasteriser's code replaces the exporter's 0, so it decides the outcome. The
        // intermediate PDF is deleted whatever that code is.
        result = ConvertPdfToJpeg(pdfPath.c_str(), folder.c_str(), dpi);
        if (!wantPdf)
            DeleteFileW(pdfPath.c_str());
    }
    return result;
}

} // namespace

// The checks run in a fixed order, source, folder, then DPI, and the first to fail decides the
// code before any engine starts. A null path is treated as an empty one.
int ConvertDocument(const wchar_t* sourcePath, const wchar_t* outputFolder, bool wantPdf,
                    bool wantPictures, int dpi) {
    int result = kResultNotConverted;
    const std::wstring source = sourcePath != nullptr ? sourcePath : L"";
    const std::wstring folderAsGiven = outputFolder != nullptr ? outputFolder : L"";

    if (!PathFileExistsW(source.c_str()))
        return kResultSourceMissing;
    if (!PathIsDirectoryW(folderAsGiven.c_str()))
        return kResultOutputFolderMissing;
    // One unsigned comparison covers both ends: 1 becomes 0 and 1024 becomes 1023, which pass,
    // while 0 wraps to 4294967295 and 1025 becomes 1024, which do not.
    if (static_cast<std::uint32_t>(dpi) - 1U > 1023U)
        return kResultDpiOutOfRange;

    const std::wstring folder = NormaliseFolder(folderAsGiven);
    const SourceKind kind = KindOfExtension(ExtensionOf(source));
    const std::wstring stem = StemOf(source);

    // What killed jobs left in Temp goes, whatever this job is.
    platform::ClearDeadRunsIn(g_strTempDir);
    CoInitialize(nullptr);
    if (Exporter exporter = ExporterFor(kind)) {
        result = IsFileToConvert(source) ? ExportAndRasterise(exporter, source, folder, stem,
                                                              wantPdf, wantPictures, dpi)
                                         : kResultNotConverted;
    } else if (kind == SourceKind::Pdf && wantPictures) {
        // A PDF source that is not a plain file reports the Ghostscript failure code, unlike an
        // office source, which reports kResultNotConverted.
        result = IsFileToConvert(source) ? ConvertPdfToJpeg(source.c_str(), folder.c_str(), dpi)
                                         : kResultGhostscriptFailed;
    }
    // The branches above set result instead of returning, so this call is reached after
    // CoInitialize on each normal path.
    CoUninitialize();
    return result;
}
