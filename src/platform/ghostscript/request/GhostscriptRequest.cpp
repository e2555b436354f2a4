// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/ghostscript/request/GhostscriptRequest.h"

#include <charconv>
#include <string_view>

namespace platform::ghostscript {
namespace {

// Turns an argument list into a GhostscriptRequest in one pass. The argc/argv overload copies its
// strings and hands them to the vector overload, which does the parsing. Each match overwrites the
// fields, so the last of a repeated option wins.
constexpr std::string_view kOutputFile = "-sOutputFile=";

// The folder of an output file pattern, with Ghostscript's doubled "%" read as one.
std::string FolderOfPattern(std::string_view pattern) {
    std::string folder;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        folder += pattern[i];
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == '%')
            ++i;
    }
    const std::size_t separator = folder.rfind('/');
    if (separator == std::string::npos)
        return ".";
    // "a%%b/p%d.png" has become "a%b/p%d.png" here and gives "a%b". A separator at 0 is the root,
    // for which substr would return an empty string.
    return separator == 0 ? "/" : folder.substr(0, separator);
}

} // namespace

bool GhostscriptRequest::IsDocument(std::size_t index) const {
    return index > 0 && index < arguments.size() && !arguments[index].empty() &&
           arguments[index][0] != '-';
}

GhostscriptRequest ReadGhostscriptRequest(std::vector<std::string> arguments) {
    GhostscriptRequest request;
    // Moved in before the loop, as the views taken there point into the stored strings.
    request.arguments = std::move(arguments);
    for (std::size_t i = 1; i < request.arguments.size(); ++i) {
        const std::string_view argument = request.arguments[i];
        if (argument.starts_with(kOutputFile)) {
            request.outputPattern = argument.substr(kOutputFile.size());
            request.outputFolder = FolderOfPattern(request.outputPattern);
        } else if (argument.starts_with("-r")) {
            int dpi = 0;
            const auto [end, error] =
                std::from_chars(argument.data() + 2, argument.data() + argument.size(), dpi);
            // from_chars stops at the first character that is no digit, so "-r300x300" gives 300.
            request.resolution = error == std::errc() && dpi > 0 ? dpi : 0;
        }
    }
    return request;
}

GhostscriptRequest ReadGhostscriptRequest(int argc, char** argv) {
    std::vector<std::string> arguments;
    // A null entry becomes an empty string, so that later arguments keep their index.
    for (int i = 0; i < argc; ++i)
        arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
    return ReadGhostscriptRequest(std::move(arguments));
}

} // namespace platform::ghostscript
