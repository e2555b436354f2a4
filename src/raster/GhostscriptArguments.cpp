#include "raster/GhostscriptArguments.h"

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

// Length of the well-formed UTF-8 sequence at text[i] (no overlong form, no surrogate, nothing
// past U+10FFFF), or 0.
std::size_t Utf8SequenceAt(const std::string& text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned low = 0x80;
    unsigned high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
            return 0;
    }
    return length;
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
    for (std::size_t i = 0; i < argument.size();) {
        const std::size_t length = Utf8SequenceAt(argument, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}
