// SPDX-License-Identifier: AGPL-3.0-or-later
// A page larger than the pixel limit is refused before Ghostscript draws anything on it.
#pragma once

#include "platform/ghostscript/request/GhostscriptRequest.h"

#include <string>
#include <vector>

namespace platform::ghostscript {

// The arguments of a run with the check put before its first document: Ghostscript then calls
// it each time its device takes a page size, which its PDF interpreter does for every page
// before drawing it, and stops the run with a limitcheck when the device's width times height
// is past `pixels`. Ghostscript's default paper, which the device takes between pages, is let
// through. No check for zero.
// The check alone: PostScript to run before the first document.
std::string PageSizeCheckProgram(unsigned long long pixels);

std::vector<std::string> WithPageSizeCheck(const GhostscriptRequest& request,
                                           unsigned long long pixels);

} // namespace platform::ghostscript
