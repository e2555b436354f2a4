// SPDX-License-Identifier: AGPL-3.0-or-later
#include "raster/RenderFolder.h"

#include "platform/kernel/FileApi.h"
#include "platform/kernel/PathSeparator.h"
#include "platform/kernel/Shlwapi.h"
#include "platform/kernel/TempPath.h"
#include "platform/kernel/Tick.h"
#include "platform/kernel/WinBase.h"

#include <cwchar>
#include <vector>

namespace {

// Far more than concurrent conversions could ever take.
constexpr int kMaxAttempts = 4096;

std::wstring UserTempFolder() {
    const DWORD needed = GetTempPathW(0, nullptr);
    if (needed == 0)
        return {};
    std::vector<wchar_t> buffer(needed + 1, L'\0');
    if (GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data()) == 0)
        return {};
    return buffer.data();
}

} // namespace

std::wstring PictureName(int page) {
    wchar_t name[32];
    std::swprintf(name, sizeof(name) / sizeof(name[0]), L"_%03d.jpg", page);
    return name;
}

RenderFolder::RenderFolder() {
    const std::wstring temp = UserTempFolder();
    if (temp.empty())
        return;
    platform::ClearDeadRunsIn(temp);
    const DWORD tick = GetTickCount();
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        wchar_t name[32];
        std::swprintf(name, sizeof(name) / sizeof(name[0]), L"render-%.8lX",
                      static_cast<unsigned long>(tick + static_cast<DWORD>(attempt)));
        const std::wstring folder = temp + name;
        if (CreateDirectoryW(folder.c_str(), nullptr)) {
            // Marked while in use, so that a later run clears it if this one is killed.
            m_inUse = std::make_unique<platform::InUseMark>(folder);
            m_path = folder + kPathSeparator;
            return;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return;
    }
}

RenderFolder::~RenderFolder() {
    if (!Created())
        return;
    if (!m_alias.empty())
        DeleteFileW(m_alias.c_str());
    // What was not moved: a picture whose move failed, the page being drawn when Ghostscript
    // was stopped, or the pictures of a run that wrote no first page.
    for (int page = 1; page <= m_lastPage + 1 || Holds(page); ++page)
        DeleteFileW(Picture(page).c_str());
    RemoveDirectoryW(m_path.c_str());
}

std::wstring RenderFolder::Alias(const std::wstring& target) {
    const std::wstring alias = m_path + L"document.pdf";
    if (!Created() || !CreateSymbolicLinkW(alias.c_str(), target.c_str(), 0))
        return {};
    m_alias = alias;
    return alias;
}

bool RenderFolder::Holds(int page) const {
    return Created() && PathFileExistsW(Picture(page).c_str());
}

bool RenderFolder::MovePicture(int page, const std::wstring& outputFolder) {
    if (page > m_lastPage)
        m_lastPage = page;
    return MoveFileExW(Picture(page).c_str(), (outputFolder + PictureName(page)).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED);
}

void RenderFolder::Discard(int page) {
    if (page > m_lastPage)
        m_lastPage = page;
    DeleteFileW(Picture(page).c_str());
}
