// SPDX-License-Identifier: AGPL-3.0-or-later
// Renders every page of a PDF to one JPEG picture in a folder, through Ghostscript.
#pragma once

inline constexpr int kResultNoGhostscriptInstance = 1;
inline constexpr int kResultGhostscriptFailed = 2;

// The pictures are named _001.jpg, _002.jpg, ... after the output folder, which ends in a
// separator; each replaces what was at its name, a link included, and is never written through
// one. 0 when Ghostscript ended without error and wrote a picture of every page of the document;
// 1 when Ghostscript would not create an instance; 2 otherwise, the pictures written staying.
int ConvertPdfToJpeg(const wchar_t* pdfPath, const wchar_t* outputFolder, int dpi);
