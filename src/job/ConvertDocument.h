// SPDX-License-Identifier: AGPL-3.0-or-later
// One conversion request: check it, export the document to PDF if needed, rasterise on request.
#pragma once

// Result codes of the job itself; other codes are passed on from the exporter or rasteriser
// (office/OfficeExporters.h, raster/ConvertPdfToJpeg.h).
inline constexpr int kResultSourceMissing = 100;
inline constexpr int kResultOutputFolderMissing = 101;
inline constexpr int kResultDpiOutOfRange = 102;

int ConvertDocument(const wchar_t* sourcePath, const wchar_t* outputFolder, bool wantPdf,
                    bool wantPictures, int dpi);
