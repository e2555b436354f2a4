// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/profile/ProfileCheck.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::office {

namespace fs = std::filesystem;

// Decides whether a profile folder can be used, by walking its tree with lstat so that links are
// judged themselves, and deletes what is ours but unfit. Success of a removal is judged by the
// path being gone, so an absent folder counts as removed.
bool RemoveProfile(const std::string& folder) {
    std::error_code error;
    fs::remove_all(folder, error); // removes links themselves, never what they point at
    struct stat st;
    return ::lstat(folder.c_str(), &st) != 0;
}

ProfileState CheckProfile(const std::string& folder) {
    struct stat st;
    if (::lstat(folder.c_str(), &st) != 0)
        return ProfileState::Usable;
    if (st.st_uid != ::geteuid())
        return ProfileState::Foreign;
    if (!S_ISDIR(st.st_mode))
        return ::unlink(folder.c_str()) == 0 ? ProfileState::Removed : ProfileState::Foreign;
    bool links = false;
    std::error_code error;
    for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (::lstat(entry->path().c_str(), &st) != 0 || st.st_uid != ::geteuid())
            return ProfileState::Foreign;
        // The walk goes on after a link: an entry of another user found later must still prevent
        // the removal.
        links = links || S_ISLNK(st.st_mode);
    }
    if (error)
        return ProfileState::Foreign; // a folder that cannot be read is not all ours
    if (!links)
        return ProfileState::Usable;
    return RemoveProfile(folder) ? ProfileState::Removed : ProfileState::Foreign;
}

} // namespace platform::office
