/*
 * Finds a shared module relative to the executable and returns one of its entry points.
 */
#include "platform/ModuleLoader.h"

#include "platform/Module.h"

#include <dlfcn.h>
#include <string>

namespace platform {

void* LoadModuleEntry(const char* moduleName, const char* entryName) {
    std::string executable;
    if (!ExecutablePath(executable))
        return nullptr;
    // The + 1 keeps the slash: "/opt/bin/app" gives "/opt/bin/".
    const std::string folder = executable.substr(0, executable.rfind('/') + 1);
    for (const std::string& candidate :
         {folder + moduleName, folder + "../lib/pagecast/" + moduleName}) {
        // The first candidate that loads decides, even if it lacks the entry.
        if (void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL))
            return ::dlsym(module, entryName);
    }
    return nullptr;
}

} // namespace platform
