// SPDX-License-Identifier: AGPL-3.0-or-later
// Ghostscript's entry points as its library exports them: found once when it is loaded, and
// called through this one table by whatever renders, in the program or in an instance's child.
#pragma once

#include <ghostscript/iapi.h>

namespace platform::ghostscript {

struct GhostscriptEntryPoints {
    PFN_gsapi_revision revision = nullptr;
    PFN_gsapi_new_instance newInstance = nullptr;
    PFN_gsapi_delete_instance deleteInstance = nullptr;
    // The header names no pointer type for this one.
    decltype(&gsapi_set_stdio_with_handle) setStdio = nullptr;
    PFN_gsapi_init_with_args initWithArgs = nullptr;
    PFN_gsapi_run_string runString = nullptr;
    PFN_gsapi_exit exit = nullptr;
};

} // namespace platform::ghostscript
