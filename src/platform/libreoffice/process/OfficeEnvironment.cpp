// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/process/OfficeEnvironment.h"

#include "platform/libreoffice/process/FontTable.h"

#include <string_view>
#include <unistd.h>

namespace platform::office {

// Builds LibreOffice's environment from a copy of our own, leaving the process's own variables
// untouched.
std::vector<std::string> OfficeEnvironment() {
    static constexpr std::string_view kVariable = "FONTCONFIG_FILE=";
    const std::string table = FontTablePath();
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        // The caller's entry is dropped only when a table replaces it, so the name never stands
        // twice through us; without a table it passes through.
        if (table.empty() || !std::string_view(*entry).starts_with(kVariable))
            environment.emplace_back(*entry);
    }
    if (!table.empty())
        environment.push_back(std::string(kVariable) + table);
    return environment;
}

} // namespace platform::office
