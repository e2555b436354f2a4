// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/ghostscript/GhostscriptEnvironment.h"

#include <cstdlib>

namespace platform::ghostscript {

void IsolateGhostscriptEnvironment(const std::string& scratchFolder) {
    for (const char* name : {"GS_OPTIONS", "GS_DEVICE", "GS_LIB", "GS_FONTPATH", "PAPERSIZE",
                             "PAPERCONF", "TMPDIR", "TEMP"})
        ::unsetenv(name);
    // Ghostscript reads TMPDIR first, then TEMP; both name the same folder.
    ::setenv("TMPDIR", scratchFolder.c_str(), 1);
    ::setenv("TEMP", scratchFolder.c_str(), 1);
}

} // namespace platform::ghostscript
