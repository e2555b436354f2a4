// SPDX-License-Identifier: AGPL-3.0-or-later
// What Ghostscript may reach once the process has locked its engines down.
#pragma once

#include "platform/ghostscript/request/GhostscriptRequest.h"

#include <string>
#include <vector>

namespace platform::ghostscript {

// The files one run of Ghostscript needs: read off its arguments, the documents it is given (and
// what a link among them names) and the folder its output file pattern writes into; and the
// folder its scratch files go to.
struct GhostscriptReach {
    std::vector<std::string> documents;
    std::string outputFolder;
    std::string scratchFolder;
};
GhostscriptReach ReachOfArguments(const GhostscriptRequest& request);

// Restricts the calling thread, and what it starts, to the reach and Ghostscript's own resources
// and fonts where the kernel offers Landlock; says on the trace whether it could.
void ConfineThisThreadTo(const GhostscriptReach& reach);

} // namespace platform::ghostscript
