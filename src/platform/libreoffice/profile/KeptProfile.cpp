// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/profile/KeptProfile.h"

#include "platform/kernel/UniqueFd.h"
#include "platform/libreoffice/keeper/OfficeKeeper.h"
#include "platform/libreoffice/profile/PersistentProfiles.h"
#include "platform/libreoffice/profile/TemporaryProfiles.h"

#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::office {
namespace {

// Marked as kept, and held by its keeper: another mark, or a lock that is free (a kept
// LibreOffice that has ended), is no kept LibreOffice.
bool IsKept(int lockFd) {
    // One byte more than the array of the mark, so that the text ends in a zero even when the read
    // fills all it asks for.
    char mark[sizeof kKeptMark + 1] = {};
    // Asks for one byte more than the mark has, so a file that goes on after the mark gives a
    // longer count and is refused. The lock is tried last, only on a marked file; if that
    // succeeds, nobody held it, and this descriptor has it until the caller closes it.
    return ::pread(lockFd, mark, sizeof kKeptMark, 0) ==
               static_cast<ssize_t>(sizeof kKeptMark - 1) &&
           std::string_view(mark) == kKeptMark && ::flock(lockFd, LOCK_EX | LOCK_NB) != 0;
}

} // namespace

bool AdoptKeptProfile(const std::string& root, AdoptedProfile& adopted) {
    for (int number = 0; number < PersistentProfileCount(); ++number) {
        const std::string folder = PersistentProfileFolder(root, number);
        // Opened without O_CREAT, so a profile that has no lock file is passed over and not given
        // one.
        const platform::UniqueFd lock(
            ::open((folder + ".lock").c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
        if (lock.get() < 0 || !IsKept(lock.get()))
            continue;
        Adoption adoption;
        // A keeper that does not hand over its LibreOffice leaves the mark as it is, and the
        // search goes on with the next number.
        if (!AdoptFromKeeper(root, PersistentProfileName(number) + kKeeperSocketSuffix, adoption))
            continue;
        ::ftruncate(adoption.lock, 0); // no longer kept
        // The lock passed on is the one the keeper sent. The descriptor opened above served only
        // to look, and closing it does not release the keeper's lock.
        adopted = {folder, adoption.lock, adoption.control, adoption.kept};
        return true;
    }
    return false;
}

bool AdoptKeptTemporaryProfile(const std::string& temporaryFolder, AdoptedProfile& adopted) {
    std::error_code error;
    // The error_code forms do not throw: a folder that cannot be read, or an error on the way,
    // ends the search with false.
    for (std::filesystem::directory_iterator entry(temporaryFolder, error), end;
         !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        const std::string folder = entry->path().string();
        struct stat st;
        // Other users may have made names with this prefix, so the entry must be a real folder of
        // ours, not a link, before anything in it is opened.
        if (!name.starts_with(kTemporaryProfilePrefix) || ::lstat(folder.c_str(), &st) != 0 ||
            !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        const platform::UniqueFd lock(::open((folder + "/" + kTemporaryProfileLock).c_str(),
                                             O_RDWR | O_CLOEXEC | O_NOFOLLOW));
        Adoption adoption;
        // Here the lock file and the keeper's socket lie inside the entry, so the entry takes the
        // place that the root has for persistent profiles.
        if (lock.get() < 0 || !IsKept(lock.get()) ||
            !AdoptFromKeeper(folder, std::string(kTemporaryProfileName) + kKeeperSocketSuffix,
                             adoption))
            continue;
        ::ftruncate(adoption.lock, 0); // no longer kept
        adopted = {folder + "/" + kTemporaryProfileName, adoption.lock, adoption.control,
                   adoption.kept};
        return true;
    }
    return false;
}

} // namespace platform::office
