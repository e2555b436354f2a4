#include "raster/GhostscriptArguments.h"

#include "raster/WideToAnsi.h"

#include <cstdio>

namespace {

constexpr int kJpegQuality = 100;

// An input that begins with "-" would be read as a switch, one that begins with "@" as a file of
// further arguments.
std::string SafeInputPath(std::string path) {
    if (!path.empty() && (path[0] == '-' || path[0] == '@'))
        path.insert(0, "./");
    return path;
}

// An output that begins with "|" would be a pipe to a shell command, one that begins with "%" a
// Ghostscript device such as %pipe%.
std::string SafeOutputFolder(std::string folder) {
    if (!folder.empty() && (folder[0] == '|' || folder[0] == '%'))
        folder.insert(0, "./");
    return folder;
}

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

GhostscriptArguments BuildGhostscriptArguments(const wchar_t* pdfPath, const wchar_t* outputFolder,
                                               int dpi) {
    char resolution[260];
    std::snprintf(resolution, sizeof(resolution), "-r%d", dpi);
    char quality[260];
    std::snprintf(quality, sizeof(quality), "-dJPEGQ=%d", kJpegQuality);

    const std::string pdf = SafeInputPath(WideToAnsi(pdfPath));
    const std::string folder = SafeOutputFolder(WideToAnsi(outputFolder));
    return {
        "pdf2img", "-dNOPAUSE", "-dBATCH",  "-sDEVICE=jpeg",
        quality,   "-dSAFER",   resolution, "-sOutputFile=" + DoublePercents(folder) + "_%03d.jpg",
        pdf};
}
