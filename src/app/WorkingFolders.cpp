// SPDX-License-Identifier: AGPL-3.0-or-later
#include "app/WorkingFolders.h"

#include "platform/kernel/FileApi.h"
#include "platform/kernel/FolderPrivacy.h"
#include "platform/kernel/Module.h"
#include "platform/kernel/PathSeparator.h"
#include "platform/kernel/TempPath.h"
#include "platform/kernel/Trace.h"

#include <vector>

std::wstring g_strAppDir;
std::wstring g_strTempDir;

namespace {

// Paths have no fixed limit here: the buffer grows until the whole path fits.
std::wstring GetModulePath() {
    std::vector<wchar_t> buffer(MAX_PATH + 1, L'\0');
    for (;;) {
        const auto capacity = static_cast<DWORD>(buffer.size() - 1);
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), capacity);
        if (length == 0)
            return {};
        if (length < capacity)
            return std::wstring(buffer.data(), length);
        buffer.assign(buffer.size() * 2, L'\0');
    }
}

constexpr int kWriteAccess = 2;

// Intermediate PDFs are documents: Temp must be the user's alone. One of theirs that others may
// enter (made under a loose umask) is closed to them; one of somebody else's is not used.
bool IsUsableTempFolder() {
    if (_waccess(g_strTempDir.c_str(), kWriteAccess) != 0)
        return false;
    const std::wstring why = platform::WhyNotPrivate(g_strTempDir, true);
    if (why.empty())
        return true;
    OutputDebugStringW((L"Temp beside the program is not used: " + why).c_str());
    return false;
}

// An installed program's folder may not be writable, nor Temp beside it private: fall back to
// the user's own temporary folder.
void UseWritableTempFolder() {
    if (IsUsableTempFolder())
        return;
    wchar_t tempPath[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, tempPath);
    if (length == 0 || length > MAX_PATH)
        return;
    g_strTempDir = std::wstring(tempPath) + L"Pagecast" + kPathSeparator;
    CreateDirectoryW(g_strTempDir.c_str(), nullptr);
}

} // namespace

std::wstring FolderOfPath(const std::wstring& path) {
    const std::size_t separator = path.rfind(kPathSeparator);
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
}

void SetUpWorkingFoldersFor(const std::wstring& modulePath) {
    g_strAppDir = FolderOfPath(modulePath);
    g_strTempDir = g_strAppDir + L"Temp" + kPathSeparator;
    CreateDirectoryW(g_strTempDir.c_str(), nullptr);
    UseWritableTempFolder();
}

void SetUpWorkingFolders() {
    SetUpWorkingFoldersFor(GetModulePath());
}
