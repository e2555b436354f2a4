// SPDX-License-Identifier: AGPL-3.0-or-later
// The program's two working folders: where it lives, and its Temp folder beside it.
#pragma once

#include <string>

// The executable's folder, ending in a separator.
extern std::wstring g_strAppDir;
// Where intermediate PDFs go: g_strAppDir followed by "Temp" and a separator, or the user's own
// temporary folder when the one beside the executable cannot be written.
extern std::wstring g_strTempDir;

// Sets both folders from the running executable's path and creates the Temp folder.
void SetUpWorkingFolders();
// The same, for a given executable path.
void SetUpWorkingFoldersFor(const std::wstring& modulePath);
// The folder part of a path: everything up to and including its last separator.
std::wstring FolderOfPath(const std::wstring& path);
