// SPDX-License-Identifier: AGPL-3.0-or-later
// Modules of the program that are loaded when first needed, as Windows loads a DLL.
#pragma once

namespace platform {

// Loads the module from the executable's folder, or from ../lib/pagecast beside it, and looks up
// the entry; null when either cannot be had.
void* LoadModuleEntry(const char* moduleName, const char* entryName);

} // namespace platform
