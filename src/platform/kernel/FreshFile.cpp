// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/kernel/FreshFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

// Fills a temporary file in the target's own folder, so that the rename stays a single step and
// the path never shows half-written content.
int WriteFreshFile(const std::string& path, const std::function<bool(int fd)>& write) {
    std::string fresh = path + ".XXXXXX";
    const int fd = ::mkostemp(fresh.data(), O_CLOEXEC);
    if (fd < 0)
        return errno;
    // Stands as the error when `write` returns false without anything having set errno.
    errno = EIO;
    bool written = write(fd);
    int error = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && ::rename(fresh.c_str(), path.c_str()) == 0)
        return 0;
    if (written)
        error = errno;
    ::unlink(fresh.c_str());
    return error != 0 ? error : EIO;
}

} // namespace platform
