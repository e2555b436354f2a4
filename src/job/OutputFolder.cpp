// SPDX-License-Identifier: AGPL-3.0-or-later
#include "job/OutputFolder.h"

#include "platform/kernel/PathSeparator.h"

// Leaves an empty folder empty, since a lone separator would name the root; repeating the call
// changes nothing.
std::wstring NormaliseFolder(const std::wstring& folder) {
    if (!folder.empty() && folder.back() != kPathSeparator)
        return folder + kPathSeparator;
    return folder;
}
