// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/kernel/FolderPrivacy.h"

#include "platform/kernel/UniqueFd.h"
#include "platform/kernel/Utf8.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// Judges a folder by its owner first and its mode bits second, and closes it to others on request.
// The wide overload converts the path, asks the narrow one and widens its answer.
std::string WhyNotPrivate(const std::string& folder, bool tighten) {
    // Looked at and tightened through one descriptor, so that what is checked is what is changed.
    const UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0)
        return errno == ELOOP || errno == ENOTDIR ? "it is not a folder" : std::strerror(errno);
    char reason[96];
    if (st.st_uid != ::geteuid()) {
        std::snprintf(reason, sizeof reason, "it belongs to user %u", st.st_uid);
        return reason;
    }
    // Any group or other bit counts, not just the one for entering: 0750 & 077 leaves 050.
    if ((st.st_mode & 077) == 0)
        return {};
    // Keeps only the owner's bits, so 0755 becomes 0700; if fchmod fails, the reason below is
    // returned.
    if (tighten && ::fchmod(fd.get(), st.st_mode & 0700) == 0)
        return {};
    std::snprintf(reason, sizeof reason, "others may enter it (mode %03o)", st.st_mode & 0777);
    return reason;
}

std::wstring WhyNotPrivate(const std::wstring& folder, bool tighten) {
    return FromUtf8(WhyNotPrivate(NativePath(folder.c_str()), tighten));
}

} // namespace platform
