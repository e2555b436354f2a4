// The argument vector that renders every page of a PDF to JPEG files.
#pragma once

#include <array>
#include <string>

inline constexpr int kGhostscriptArgumentCount = 9;

using GhostscriptArguments = std::array<std::string, kGhostscriptArgumentCount>;

// pdf2img -dNOPAUSE -dBATCH -sDEVICE=jpeg -dJPEGQ=100 -dSAFER -r<dpi>
// -sOutputFile=<folder>_%03d.jpg <pdf>, with the paths narrowed, every "%" of the folder doubled,
// and "./" put before a path that Ghostscript would otherwise read as something else.
GhostscriptArguments BuildGhostscriptArguments(const wchar_t* pdfPath, const wchar_t* outputFolder,
                                               int dpi);
