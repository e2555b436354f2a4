// Renders every page of a PDF to one JPEG picture in a folder, through Ghostscript.
#pragma once

inline constexpr int kResultNoGhostscriptInstance = 1;
inline constexpr int kResultGhostscriptFailed = 2;

// The pictures are named _001.jpg, _002.jpg, ... in the output folder, which ends in a separator.
// 0 when Ghostscript rendered the PDF and wrote its first page; 1 when Ghostscript would not
// create an instance; 2 when it could not render the PDF.
int ConvertPdfToJpeg(const wchar_t* pdfPath, const wchar_t* outputFolder, int dpi);
