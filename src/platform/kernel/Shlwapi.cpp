// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/kernel/Shlwapi.h"

#include "platform/kernel/Utf8.h"

#include <sys/stat.h>

namespace {

// Serves both path tests with a stat call that follows links, so a link whose target is gone
// counts as absent.
bool StatOf(LPCWSTR path, struct stat& st) {
    return path != nullptr && *path != L'\0' && ::stat(platform::ToUtf8(path).c_str(), &st) == 0;
}

} // namespace

BOOL PathFileExistsW(LPCWSTR path) {
    struct stat st;
    return StatOf(path, st);
}

BOOL PathIsDirectoryW(LPCWSTR path) {
    struct stat st;
    return StatOf(path, st) && S_ISDIR(st.st_mode);
}
