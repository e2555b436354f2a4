#include "platform/libreoffice/process/ControlPipe.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::office {

std::string WhyControlPipeNotPrivate(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return std::strerror(errno);
    char reason[96];
    if (!S_ISSOCK(st.st_mode))
        return "it is not a socket";
    if (st.st_uid != ::geteuid()) {
        std::snprintf(reason, sizeof reason, "it belongs to user %u", st.st_uid);
        return reason;
    }
    if ((st.st_mode & 077) != 0) {
        std::snprintf(reason, sizeof reason, "others may connect to it (mode %03o)",
                      st.st_mode & 0777);
        return reason;
    }
    return {};
}

} // namespace platform::office
