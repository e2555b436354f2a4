// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/kernel/ModuleLoader.h"

#include "platform/kernel/Module.h"
#include "platform/kernel/Trace.h"

#include <dlfcn.h>
#include <string>
#include <vector>

namespace platform {

// Finds a module among the places ProgramFileCandidates names, in that order, and returns the
// address of one entry in it. The first file that loads settles the search, even when it lacks the
// entry. Reasons for failed loads are gathered and traced together only if no candidate loads.
void* LoadModuleEntry(const char* moduleName, const char* entryName) {
    const std::vector<std::string> candidates = ProgramFileCandidates(moduleName, "lib/pagecast");
    if (candidates.empty()) {
        Trace("module %s cannot be loaded: the program's own path is unknown", moduleName);
        return nullptr;
    }
    std::string failures;
    for (const std::string& candidate : candidates) {
        // RTLD_NOW resolves every function reference here, so a missing one fails the load instead
        // of a later call. The handle is not closed, which keeps the returned entry valid.
        if (void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            void* entry = ::dlsym(module, entryName);
            if (entry == nullptr)
                Trace("module %s has no entry %s", candidate.c_str(), entryName);
            return entry;
        }
        const char* reason = ::dlerror();
        failures += failures.empty() ? "" : "; ";
        // The loader names the file only when the file itself is missing.
        const std::string why = reason != nullptr ? reason : "not loadable";
        // The test is for a prefix: the path is added only when the reason does not already start
        // with it.
        failures += why.rfind(candidate, 0) == 0 ? why : candidate + ": " + why;
    }
    Trace("module %s cannot be loaded: %s", moduleName, failures.c_str());
    return nullptr;
}

} // namespace platform
