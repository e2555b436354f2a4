// SPDX-License-Identifier: AGPL-3.0-or-later
// The program's resources: its resource script and the files the script names, built into the
// program as a resource compiler would link them in.
#pragma once

#include "platform/user/ResourceScript.h"

#include <cstddef>
#include <string_view>

namespace platform {

struct EmbeddedResourceFile {
    const char* name;
    const unsigned char* data;
    std::size_t size;
};

// Supplied by the program: its files, by name, ending with a null entry. The script is named
// "resource.rc" and its header "resource.h".
extern const EmbeddedResourceFile g_programResourceFiles[];

// A file of the program's resources; empty when there is none of that name.
std::string_view ProgramResourceFile(std::string_view name);
// The program's resource script, read once.
const ResourceScript& ProgramResources();

} // namespace platform
