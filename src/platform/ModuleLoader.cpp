#include "platform/ModuleLoader.h"

#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace platform {
namespace {

std::string ExecutableFolder() {
    std::string path(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0)
        return {};
    path.resize(static_cast<std::size_t>(length));
    return path.substr(0, path.rfind('/') + 1);
}

} // namespace

void* LoadModuleEntry(const char* moduleName, const char* entryName) {
    const std::string folder = ExecutableFolder();
    for (const std::string& candidate :
         {folder + moduleName, folder + "../lib/pagecast/" + moduleName}) {
        if (void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL))
            return ::dlsym(module, entryName);
    }
    return nullptr;
}

} // namespace platform
