// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/user/Resources.h"

namespace platform {

// Searches the embedded table in order up to its null name, and builds the parsed script from two
// of its files.
std::string_view ProgramResourceFile(std::string_view name) {
    for (const EmbeddedResourceFile* file = g_programResourceFiles; file->name != nullptr; ++file) {
        if (name == file->name)
            return {reinterpret_cast<const char*>(file->data), file->size};
    }
    return {};
}

const ResourceScript& ProgramResources() {
    // If parsing throws, the static stays uninitialized and the next call tries again.
    static const ResourceScript script =
        ParseResourceScript(ProgramResourceFile("resource.rc"), ProgramResourceFile("resource.h"));
    return script;
}

} // namespace platform
