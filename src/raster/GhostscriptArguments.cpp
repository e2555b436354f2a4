// SPDX-License-Identifier: AGPL-3.0-or-later
#include "raster/GhostscriptArguments.h"

#include "platform/kernel/TextConversion.h"

#include <cstdio>

namespace {

constexpr int kJpegQuality = 100;
// Ghostscript's buffer for one command-line argument, less its terminator.
constexpr std::size_t kLongestArgument = 2047;

// Ghostscript reads a doubled "%" in a file name pattern as one literal "%".
std::string DoublePercents(const std::string& text) {
    std::string doubled;
    doubled.reserve(text.size());
    for (char c : text) {
        doubled += c;
        if (c == '%')
            doubled += '%';
    }
    return doubled;
}

} // namespace

GhostscriptArguments BuildGhostscriptArguments(const std::string& pdfPath,
                                               const std::string& outputFolder, int dpi) {
    char resolution[260];
    std::snprintf(resolution, sizeof(resolution), "-r%d", dpi);
    char quality[260];
    std::snprintf(quality, sizeof(quality), "-dJPEGQ=%d", kJpegQuality);

    GhostscriptArguments arguments = {"pdf2img", "-dNOPAUSE", "-dBATCH", "-sDEVICE=jpeg",
                                      quality,   "-dSAFER",   resolution};
    // At one dot per inch Ghostscript cannot build its default halftone screen and stops with a
    // rangecheck in setscreen. The option is given there only: at high resolutions it costs
    // seconds, and the JPEG device never halftones, so the pictures are the same.
    if (dpi < 2)
        arguments.push_back("-dDITHERPPI=1");
    arguments.push_back("-sOutputFile=" + DoublePercents(outputFolder) + "_%03d.jpg");
    arguments.push_back(pdfPath);
    return arguments;
}

bool CarriedByGhostscript(const std::string& argument) {
    // In its safe mode Ghostscript refuses a path with a folder or file name that begins with
    // "|" or "%pipe", wherever it stands in the path.
    if (argument.size() > kLongestArgument || argument.find('|') != std::string::npos ||
        argument.find("%pipe") != std::string::npos)
        return false;
    return argument.empty() ||
           MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, argument.data(),
                               static_cast<int>(argument.size()), nullptr, 0) > 0;
}
