// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/profile/KeptProfile.h"

#include "platform/kernel/UniqueFd.h"
#include "platform/libreoffice/keeper/OfficeKeeper.h"
#include "platform/libreoffice/profile/PersistentProfiles.h"

#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <unistd.h>

namespace platform::office {
namespace {

// Marked as kept, and held by its keeper: another mark, or a lock that is free (a kept
// LibreOffice that has ended), is no kept LibreOffice.
bool IsKept(int lockFd) {
    char mark[sizeof kKeptMark + 1] = {};
    return ::pread(lockFd, mark, sizeof kKeptMark, 0) ==
               static_cast<ssize_t>(sizeof kKeptMark - 1) &&
           std::string_view(mark) == kKeptMark && ::flock(lockFd, LOCK_EX | LOCK_NB) != 0;
}

} // namespace

bool AdoptKeptProfile(const std::string& root, AdoptedProfile& adopted) {
    for (int number = 0; number < PersistentProfileCount(); ++number) {
        const std::string folder = PersistentProfileFolder(root, number);
        const platform::UniqueFd lock(
            ::open((folder + ".lock").c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
        if (lock.get() < 0 || !IsKept(lock.get()))
            continue;
        Adoption adoption;
        if (!AdoptFromKeeper(root, PersistentProfileName(number) + kKeeperSocketSuffix, adoption))
            continue;
        ::ftruncate(adoption.lock, 0); // no longer kept
        adopted = {folder, adoption.lock, adoption.control, adoption.kept};
        return true;
    }
    return false;
}

} // namespace platform::office
