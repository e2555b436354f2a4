// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/process/UserEntry.h"

#include "platform/kernel/FreshFile.h"
#include "platform/kernel/Trace.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

namespace platform::office {
namespace {

bool WriteText(const std::string& path, const std::string& text) {
    return WriteFreshFile(path, [&text](int fd) {
               return ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
           }) == 0;
}

} // namespace

bool HasUserEntry() {
    passwd entry{};
    passwd* found = nullptr;
    std::string buffer(16384, '\0');
    return ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
           found != nullptr;
}

bool LendUserEntry(const std::string& folder, std::vector<std::string>& environment) {
    const std::string uid = std::to_string(::geteuid());
    if (::access(PAGECAST_NSS_WRAPPER, R_OK) != 0) {
        Trace("user %s has no passwd entry and nss_wrapper (%s) is missing: LibreOffice would "
              "open its control pipe to every user, and is not started",
              uid.c_str(), PAGECAST_NSS_WRAPPER);
        return false;
    }
    const std::string gid = std::to_string(::getegid());
    // A home that would break the line's fields is left out.
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home != '/' || std::strpbrk(home, ":\n") != nullptr)
        home = "/";
    const std::string passwd = folder + "/passwd";
    const std::string group = folder + "/group";
    if (!WriteText(passwd,
                   "pagecast:x:" + uid + ":" + gid + ":Pagecast:" + home + ":/bin/false\n") ||
        !WriteText(group, "pagecast:x:" + gid + ":\n")) {
        Trace("user %s has no passwd entry, and none can be lent to LibreOffice in %s: %s",
              uid.c_str(), folder.c_str(), std::strerror(errno));
        return false;
    }
    std::erase_if(environment, [](const std::string& variable) {
        return variable.starts_with("LD_PRELOAD=") || variable.starts_with("NSS_WRAPPER_");
    });
    environment.push_back(std::string("LD_PRELOAD=") + PAGECAST_NSS_WRAPPER);
    environment.push_back("NSS_WRAPPER_PASSWD=" + passwd);
    environment.push_back("NSS_WRAPPER_GROUP=" + group);
    return true;
}

std::string PipeNameToReach(const std::string& name) {
    return HasUserEntry() ? name : std::to_string(::geteuid()) + "_" + name;
}

} // namespace platform::office
