// SPDX-License-Identifier: AGPL-3.0-or-later
// The environment Ghostscript runs in: nothing of the user's that would change what it does.
#pragma once

#include <string>

namespace platform::ghostscript {

// Removes from this process's environment every variable by which Ghostscript, as its
// documentation says, takes options, devices, fonts, library files or paper from the environment
// (GS_OPTIONS, GS_DEVICE, GS_LIB, GS_FONTPATH; PAPERSIZE and PAPERCONF for the paper library it
// is built with), and sends its scratch files (TMPDIR, TEMP) to `scratchFolder`. The arguments
// are then its whole configuration. Meant for the child process that runs Ghostscript alone.
void IsolateGhostscriptEnvironment(const std::string& scratchFolder);

} // namespace platform::ghostscript
