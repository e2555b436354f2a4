// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/document/EmptyFolder.h"

#include <filesystem>
#include <sys/stat.h>

namespace platform::office {

// Tries to create the folder first: success means it is new and empty, while a failure leads to
// deleting whatever entries it holds.
void MakeEmptyFolder(const std::string& folder) {
    if (::mkdir(folder.c_str(), 0700) == 0)
        return;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

} // namespace platform::office
