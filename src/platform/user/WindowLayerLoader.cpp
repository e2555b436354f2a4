// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/user/WindowLayerLoader.h"

#include "platform/kernel/ModuleLoader.h"

namespace platform {

// Loads the window module and starts its toolkit on the first call, then gives that same layer, or
// the same null, to later callers. A failed start is not tried again: its reason stays in the
// static string for each later caller.
WindowLayer* GetWindowLayer(std::string* reason) {
    static std::string failure;
    static WindowLayer* const layer = []() -> WindowLayer* {
        auto entry =
            reinterpret_cast<WindowModuleEntry>(LoadModuleEntry(kWindowModule, kWindowModuleEntry));
        if (entry == nullptr) {
            failure = "the window module cannot be loaded";
            return nullptr;
        }
        WindowLayer* loaded = entry();
        return loaded != nullptr && loaded->Start(failure) ? loaded : nullptr;
    }();
    if (reason != nullptr)
        *reason = failure;
    return layer;
}

} // namespace platform
