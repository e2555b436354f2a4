// SPDX-License-Identifier: AGPL-3.0-or-later
// What the arguments of one gsapi_init_with_args call ask of Ghostscript, read once for every
// part of the rendering: its documents, its output file pattern and folder, its resolution.
#pragma once

#include <string>
#include <vector>

namespace platform::ghostscript {

struct GhostscriptRequest {
    // As given, the program-name slot first.
    std::vector<std::string> arguments;
    // Of -sOutputFile=, with "%" doubled where Ghostscript reads a literal one; empty where none.
    std::string outputPattern;
    // The pattern's folder, as a path ("%%" read as "%"); empty where there is no pattern.
    std::string outputFolder;
    // Of -r, in dots per inch; 0 where none is given.
    int resolution = 0;

    // Whether argument `index` names a document: after the program-name slot, and no option.
    bool IsDocument(std::size_t index) const;
};

GhostscriptRequest ReadGhostscriptRequest(std::vector<std::string> arguments);
GhostscriptRequest ReadGhostscriptRequest(int argc, char** argv);

} // namespace platform::ghostscript
