// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/profile/ProfileSeed.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::office {
namespace {

// The value of `key=` in one of the installation's bootstrap files; empty when missing.
std::string BootstrapValue(const char* file, const std::string& key) {
    std::ifstream settings(std::string(PAGECAST_LIBREOFFICE_PROGRAM_DIR) + "/" + file);
    for (std::string line; std::getline(settings, line);) {
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    }
    return {};
}

// The version as profiles record it: "7.4" of "ProductKey=LibreOffice 7.4".
std::string ProductVersion() {
    const std::string key = BootstrapValue("bootstraprc", "ProductKey");
    const std::string version = key.substr(key.find_last_of(' ') + 1);
    const bool plain =
        !version.empty() && version.find_first_not_of("0123456789.") == std::string::npos;
    return plain ? version : std::string();
}

// Writes a new file; a file that could not be written whole is removed again.
void WriteNewFile(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (::close(fd) != 0 || !written)
        ::unlink(path.c_str());
}

} // namespace

void SeedNewProfile(const std::string& folder) {
    const std::string user = folder + "/user";
    if ((::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) || ::mkdir(user.c_str(), 0700) != 0)
        return; // it exists: LibreOffice has made, or is making, this profile
    if (const std::string version = ProductVersion(); !version.empty()) {
        WriteNewFile(user + "/registrymodifications.xcu",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
                     "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                     "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
                     "<item oor:path=\"/org.openoffice.Setup/Product\"><prop "
                     "oor:name=\"ooSetupLastVersion\" oor:op=\"fuse\"><value>" +
                         version + "</value></prop></item>\n</oor:items>\n");
    }
    // The build that made the extension folder, written as LibreOffice writes it: without it,
    // LibreOffice empties the folder and asks to be restarted.
    if (const std::string build = BootstrapValue("versionrc", "buildid"); !build.empty()) {
        const std::string extensions = user + "/extensions";
        if (::mkdir(extensions.c_str(), 0700) == 0)
            WriteNewFile(extensions + "/buildid", build);
    }
}

} // namespace platform::office
