// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/profile/ProfileLeftovers.h"

#include "platform/kernel/UniqueFd.h"
#include "platform/libreoffice/document/EmptyFolder.h"
#include "platform/libreoffice/profile/PersistentProfiles.h"
#include "platform/libreoffice/profile/ProfileCheck.h"

#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::office {

// Clears what earlier conversions left in persistent profiles, passing over those in use.
// ClearFreePersistentProfiles takes a profile's lock without waiting and holds it while it works:
// a spare profile is removed whole, a warm one only loses its leftovers. RemoveWhatConversionsLeft
// takes no lock itself, so its caller must already hold the profile. Failures are not reported.
std::string ExchangeFolder(const std::string& profileFolder) {
    return profileFolder + "/files";
}

void RemoveWhatConversionsLeft(const std::string& profileFolder) {
    std::error_code error;
    for (std::filesystem::directory_iterator entry(profileFolder, error), end;
         !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        // Both ends of a name must match: export-1.pdf and lu12.tmp go, while export-1.txt stays.
        // Only the top level of the profile is searched.
        const bool left = (name.starts_with("export-") && name.ends_with(".pdf")) ||
                          (name.starts_with(".~lock.") && name.ends_with("#")) ||
                          (name.starts_with("lu") && name.ends_with(".tmp"));
        std::error_code ignored;
        // The status is that of the entry itself, so a link with such a name is removed and its
        // target stays.
        if (left && entry->symlink_status(ignored).type() != std::filesystem::file_type::directory)
            std::filesystem::remove(entry->path(), ignored);
    }
    struct stat st;
    const std::string exchange = ExchangeFolder(profileFolder);
    // A link in the place of the exchange folder is not followed, and a missing folder is not
    // made.
    if (::lstat(exchange.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        MakeEmptyFolder(exchange);
}

void ClearFreePersistentProfiles(const std::string& root) {
    for (int number = 0; number < PersistentProfileCount(); ++number) {
        const std::string folder = PersistentProfileFolder(root, number);
        // A lock that cannot be taken at once is held: by this run, or by another one's
        // LibreOffice, which may be using what lies there.
        const platform::UniqueFd lock(
            ::open((folder + ".lock").c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
        struct stat st;
        // The lock comes before the look at the folder, so that what is seen cannot be changed by
        // another holder before it is cleared.
        if (lock.get() < 0 || ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0 ||
            ::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        // With four warm profiles, 0 to 3 are tidied and 4 to 7 removed; their lock files lie
        // beside the folders and stay.
        if (IsSpareProfile(number))
            RemoveProfile(folder);
        else
            RemoveWhatConversionsLeft(folder);
    }
}

} // namespace platform::office
