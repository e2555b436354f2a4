// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/profile/TemporaryProfiles.h"

#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::office {

// Sweeps the folder for profile directories left by runs that have ended, taking the lock inside
// each as the sign of life: one that can be taken at once has no living holder.
void ClearDeadTemporaryProfiles(const std::string& folder) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kTemporaryProfilePrefix, 0) != 0)
            continue;
        struct stat st;
        // lstat does not follow links, so a link bearing the prefix is passed over, as is another
        // user's directory.
        if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        const std::string lock = entry.path().string() + "/" + kTemporaryProfileLock;
        const int fd = ::open(lock.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue; // being made, or not one of ours
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            std::error_code ignored;
            std::filesystem::remove_all(entry.path(), ignored);
        }
        ::close(fd);
    }
}

} // namespace platform::office
