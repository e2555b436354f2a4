// SPDX-License-Identifier: AGPL-3.0-or-later
// The argument vector that renders every page of a PDF to JPEG files.
#pragma once

#include <string>
#include <vector>

using GhostscriptArguments = std::vector<std::string>;

// pdf2img -dNOPAUSE -dBATCH -sDEVICE=jpeg -dJPEGQ=100 -dSAFER -r<dpi> [-dDITHERPPI=1]
// -sOutputFile=<folder>_%03d.jpg <pdf>, with every "%" of the folder doubled. The paths are
// narrow already and name exactly what Ghostscript should open: see ConvertPdfToJpeg.
GhostscriptArguments BuildGhostscriptArguments(const std::string& pdfPath,
                                               const std::string& outputFolder, int dpi);

// Whether Ghostscript takes an argument byte for byte and opens what it names: it drops or cuts
// at bytes that are not UTF-8, refuses arguments longer than its command-line buffer, and
// refuses paths that hold a name beginning with "|" or "%pipe".
bool CarriedByGhostscript(const std::string& argument);
