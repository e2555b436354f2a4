// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/process/UserEntry.h"

#include "platform/kernel/FreshFile.h"
#include "platform/kernel/Trace.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <pwd.h>
#include <unistd.h>

namespace platform::office {
namespace {

// Gives LibreOffice a passwd and a group file naming the calling user, and the variables and
// preload that make nss_wrapper read them. The lookup of the real entry supplies the name and home
// where it can, and defaults fill the rest. The same lookup decides how our side spells a pipe
// name, so both sides meet at one pipe. A short write counts as a failure.
bool WriteText(const std::string& path, const std::string& text) {
    return WriteFreshFile(path, [&text](int fd) {
               return ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
           }) == 0;
}

// A field of a passwd line: nothing that would break the line's fields.
bool Usable(const char* field) {
    return field != nullptr && *field != '\0' && std::strpbrk(field, ":\n") == nullptr;
}

// The calling user's name and home as the system knows them; empty when it has no entry.
struct KnownUser {
    std::string name = "pagecast";
    std::string home;
};

std::optional<KnownUser> LookUpUser() {
    passwd entry{};
    passwd* found = nullptr;
    std::string buffer(16384, '\0');
    // The fields found point into the buffer, so they are copied before it goes. A failed lookup,
    // such as an entry too large for the buffer, counts as no entry.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr)
        return std::nullopt;
    KnownUser known;
    if (Usable(entry.pw_name))
        known.name = entry.pw_name;
    if (Usable(entry.pw_dir) && entry.pw_dir[0] == '/')
        known.home = entry.pw_dir;
    return known;
}

} // namespace

bool HasUserEntry() {
    return LookUpUser().has_value();
}

bool LendUserEntry(const std::string& folder, std::vector<std::string>& environment) {
    const std::string uid = std::to_string(::geteuid());
    const std::string gid = std::to_string(::getegid());
    KnownUser user = LookUpUser().value_or(KnownUser{});
    // The home LibreOffice is told of: the one it runs with, else the system's, else the root.
    if (const char* home = std::getenv("HOME"); Usable(home) && *home == '/')
        user.home = home;
    if (user.home.empty())
        user.home = "/";
    const std::string passwd = folder + "/passwd";
    const std::string group = folder + "/group";
    if (!WriteText(passwd, user.name + ":x:" + uid + ":" + gid + ":Pagecast:" + user.home +
                               ":/bin/false\n") ||
        !WriteText(group, user.name + ":x:" + gid + ":\n")) {
        Trace("no passwd entry can be lent to LibreOffice in %s: %s", folder.c_str(),
              std::strerror(errno));
        return false;
    }
    std::erase_if(environment,
                  [](const std::string& variable) { return variable.starts_with("NSS_WRAPPER_"); });
    environment.push_back("NSS_WRAPPER_PASSWD=" + passwd);
    environment.push_back("NSS_WRAPPER_GROUP=" + group);
    return true;
}

} // namespace platform::office
