// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/kernel/InUseMark.h"

#include "platform/kernel/Utf8.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Marks a path as in use through a lock held on a file beside it, and clears away what dead runs
// left. The kernel drops a flock once its last descriptor is closed, which the end of a process
// does too, so ClearDeadRunsIn takes a mark it can lock as one whose run is over. InUseMark holds
// the lock from construction to destruction; a mark that could not be made leaves the object
// without one.
constexpr std::string_view kMarkSuffix = ".lock";

// "/tmp/a/" becomes "/tmp/a", so the mark is "/tmp/a.lock" beside the folder and not a file inside
// it. A lone "/" is kept.
std::string WithoutTrailingSeparators(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool IsOurs(const std::filesystem::path& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && st.st_uid == ::geteuid();
}

} // namespace

InUseMark::InUseMark(const std::wstring& path) {
    const std::string marked = WithoutTrailingSeparators(NativePath(path.c_str()));
    if (marked.empty())
        return;
    // Locked before it takes its name, so that no other run ever finds the mark unheld.
    std::string fresh = marked + std::string(kMarkSuffix) + ".XXXXXX";
    const int fd = ::mkostemp(fresh.data(), O_CLOEXEC);
    if (fd < 0)
        return;
    m_mark = marked + std::string(kMarkSuffix);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(fresh.c_str(), m_mark.c_str()) != 0) {
        ::unlink(fresh.c_str());
        ::close(fd);
        m_mark.clear();
        return;
    }
    m_lock = fd;
    m_marked = marked;
    // While the marked path still exists its mark stays too, so that a later ClearDeadRunsIn finds
    // the mark and removes both.
    m_onTermination = std::make_unique<TerminationCleanup>([this] {
        struct stat st;
        if (::lstat(m_marked.c_str(), &st) != 0)
            ::unlink(m_mark.c_str());
    });
}

InUseMark::~InUseMark() {
    if (m_lock < 0)
        return;
    // The cleanup uses this object's members, so it is dropped before they go.
    m_onTermination.reset();
    ::unlink(m_mark.c_str());
    ::close(m_lock);
}

void ClearDeadRunsIn(const std::wstring& folder) {
    namespace fs = std::filesystem;
    const fs::path root = WithoutTrailingSeparators(NativePath(folder.c_str()));
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(root, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= kMarkSuffix.size() || !name.ends_with(kMarkSuffix) ||
            !IsOurs(entry.path()))
            continue;
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // The mark first and the marked name last: a new run can take the name only once it
            // is free, and nothing of that run's is then removed.
            ::unlink(entry.path().c_str());
            // "job1.lock" stands for "job1" and its siblings such as "job1.tmp"; the dot in the
            // prefix keeps "job10" out.
            const std::string marked = name.substr(0, name.size() - kMarkSuffix.size());
            std::error_code ignored;
            for (const auto& other : fs::directory_iterator(root, ignored)) {
                // Links are removed, never followed.
                if (other.path().filename().string().starts_with(marked + ".") &&
                    IsOurs(other.path()))
                    fs::remove_all(other.path(), ignored);
            }
            if (IsOurs(root / marked))
                fs::remove_all(root / marked, ignored);
        }
        ::close(fd);
    }
}

} // namespace platform
