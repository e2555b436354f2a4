// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/ghostscript/GhostscriptChild.h"

#include "platform/ghostscript/GhostscriptEnvironment.h"
#include "platform/kernel/DiskReserve.h"
#include "platform/kernel/InUseMark.h"
#include "platform/kernel/TempPath.h"
#include "platform/kernel/Trace.h"
#include "platform/kernel/Utf8.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/resource.h>
#include <unistd.h>

namespace platform::ghostscript {
namespace {

// Where scratch folders are made: the user's own temporary folder, ending in a separator; empty
// when it cannot be had.
std::string ScratchParent() {
    wchar_t temp[4096];
    const DWORD length = GetTempPathW(sizeof(temp) / sizeof(temp[0]), temp);
    if (length == 0 || length >= sizeof(temp) / sizeof(temp[0]))
        return {};
    std::string parent = platform::ToUtf8(temp);
    if (parent.back() != '/')
        parent += '/';
    return parent;
}

// Closes every descriptor of the process but the standard three and `keep`: the child holds
// nothing of the program's (locks, LibreOffice's pipes, a display) while it renders.
void CloseAllBut(std::vector<int> keep) {
    keep.push_back(2);
    std::sort(keep.begin(), keep.end());
    unsigned int from = 3;
    for (const int fd : keep) {
        if (fd >= static_cast<int>(from)) {
            if (static_cast<unsigned int>(fd) > from)
                ::close_range(from, static_cast<unsigned int>(fd) - 1, 0);
            from = static_cast<unsigned int>(fd) + 1;
        }
    }
    ::close_range(from, ~0U, 0);
}

} // namespace

ScratchFolder::ScratchFolder() {
    const std::string parent = ScratchParent();
    if (parent.empty())
        return;
    std::string pattern = parent + "gs-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        return;
    m_path = pattern;
    m_inUse = std::make_unique<platform::InUseMark>(platform::FromUtf8(m_path));
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    if (!m_path.empty())
        std::filesystem::remove_all(m_path, ignored);
}

std::optional<unsigned long long> FileBytesWithinReserve(unsigned long long runBytes,
                                                         const std::vector<std::string>& volumes) {
    unsigned long long fileBytes = runBytes;
    for (const std::string& volume : volumes) {
        const std::optional<unsigned long long> room = platform::RoomAboveReserve(volume);
        if (room == 0ULL) {
            platform::Trace("Ghostscript not run: the file system of %s keeps no more than its "
                            "reserve free",
                            volume.c_str());
            return std::nullopt;
        }
        if (room && (fileBytes == 0 || *room < fileBytes))
            fileBytes = *room;
    }
    return fileBytes;
}

void PrepareGhostscriptChild(const ChildSetting& setting, const std::vector<int>& keep) {
    std::vector<int> open = setting.inherited;
    open.insert(open.end(), keep.begin(), keep.end());
    CloseAllBut(open);
    IsolateGhostscriptEnvironment(setting.scratch);
    // No file it writes, picture or scratch, may pass the run's bytes: a write past them fails
    // (EFBIG, not the signal) and Ghostscript stops with an error.
    if (setting.fileBytes > 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit files{setting.fileBytes, setting.fileBytes};
        ::setrlimit(RLIMIT_FSIZE, &files);
    }
    if (setting.confine)
        ConfineThisThreadTo(setting.reach);
}

} // namespace platform::ghostscript
