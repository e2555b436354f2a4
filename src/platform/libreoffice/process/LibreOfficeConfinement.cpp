// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/process/LibreOfficeConfinement.h"

#include "platform/confine/ConfinementTrace.h"
#include "platform/confine/LocalSocketsOnly.h"
#include "platform/kernel/Trace.h"
#include "platform/libreoffice/document/EmptyFolder.h"
#include "platform/libreoffice/process/FontTable.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::office {
namespace {

// Read only: programs and libraries, shared data (fonts, icons, locales, time zones), the fonts'
// cache, the extensions shared by all users (Debian keeps them in /var), and the few of the
// kernel's files that LibreOffice and the C library read (measured on documents of every kind).
constexpr const char* kSystemReadable[] = {
    "/usr/lib",
    "/usr/lib64",
    "/lib",
    "/lib64",
    "/usr/share",
    "/usr/local/share/fonts",
    "/var/cache/fontconfig",
    "/var/spool/libreoffice",
    "/var/lib/libreoffice",
    "/proc/filesystems",
    "/proc/sys/vm/overcommit_memory",
    "/sys/devices/system/cpu",
};
// The system's configuration that LibreOffice and the libraries under it read; not the rest of
// /etc: the users, the hosts and whatever secrets may be kept there are no document's business.
constexpr const char* kConfigurationReadable[] = {
    "/etc/libreoffice", "/etc/fonts", "/etc/ld.so.cache", "/etc/localtime", "/etc/nsswitch.conf",
};
// Beneath the home folder: the user's fonts and font configuration, read only.
constexpr const char* kHomeReadable[] = {
    "/.fonts",
    "/.local/share/fonts",
    "/.config/fontconfig",
    "/.cache/fontconfig",
};
constexpr const char* kDevices[] = {"/dev/null", "/dev/zero", "/dev/random", "/dev/urandom"};
// Run: LibreOffice's programs, and the dynamic loader that the kernel runs for them.
constexpr const char* kExecutable[] = {PAGECAST_LIBREOFFICE_PROGRAM_DIR,
                                       "/lib64/ld-linux-x86-64.so.2", "/lib/ld-linux-aarch64.so.1"};
} // namespace

LibreOfficeConfinement::LibreOfficeConfinement(const std::string& profileFolder,
                                               const std::string& preloaded)
    : m_temporaryFolder(profileFolder + "/tmp"), m_traced(ConfinementTraced()) {
    // A LibreOffice that was killed leaves its temporary files behind: they go with the next.
    // Rules hold only for what exists: the profile folder is made before LibreOffice fills it.
    ::mkdir(profileFolder.c_str(), 0700);
    MakeEmptyFolder(m_temporaryFolder);
    const auto say = [this](std::string& rules, const std::string& path) {
        if (path.find('\n') != std::string::npos)
            m_unsayable = path;
        rules += path + "\n";
    };
    const auto read = [this, &say](const std::string& path) {
        m_files.AllowRead(path);
        say(m_readable, path);
    };
    for (const char* path : kSystemReadable)
        read(path);
    for (const char* path : kConfigurationReadable)
        read(path);
    // Our font table, wherever the program was installed.
    if (const std::string table = FontTablePath(); !table.empty())
        read(table);
    if (!preloaded.empty())
        read(preloaded);
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
        for (const char* path : kHomeReadable)
            read(home + std::string(path));
    }
    for (const char* path : kExecutable) {
        m_files.AllowReadExecute(path);
        say(m_readable, path);
    }
    for (const char* device : kDevices) {
        m_files.AllowDevice(device);
        say(m_writable, device);
    }
    // Its pipes are made in its profile, never in the shared /tmp (see ControlPipe.h).
    m_files.AllowWrite(profileFolder);
    say(m_writable, profileFolder);
}

bool LibreOfficeConfinement::AdjustEnvironment(std::vector<std::string>& environment) const {
    std::erase_if(environment, [](const std::string& variable) {
        return variable.starts_with("TMPDIR=") ||
               variable.starts_with("PAGECAST_OFFICE_READABLE=") ||
               variable.starts_with("PAGECAST_OFFICE_WRITABLE=");
    });
    environment.push_back("TMPDIR=" + m_temporaryFolder);
    if (m_files.valid())
        return true;
    if (!m_unsayable.empty()) {
        Trace("LibreOffice is not started: the kernel offers no Landlock, and the path \"%s\" of "
              "the file guard's rules holds a newline, which would split it into other rules",
              m_unsayable.c_str());
        return false;
    }
    environment.push_back("PAGECAST_OFFICE_READABLE=" + m_readable);
    environment.push_back("PAGECAST_OFFICE_WRITABLE=" + m_writable);
    return true;
}

void LibreOfficeConfinement::Enter() const {
    TraceConfinement(m_network.Enter() ? "LibreOffice has no network (a namespace of its own)"
                                       : "LibreOffice keeps the network: no user namespace",
                     m_traced);
    // Below the namespace, and where there is none: no address is reached from a document.
    TraceConfinement(AllowOnlyLocalSockets() ? "LibreOffice makes UNIX sockets only (seccomp)"
                                             : "LibreOffice may make any socket: seccomp refused",
                     m_traced);
    // Without Landlock the file guard confines it, once it is seen loaded.
    if (!m_files.valid())
        return;
    if (m_files.RestrictSelf())
        TraceConfinement("LibreOffice confined by Landlock to its installation and profile",
                         m_traced);
    else
        TraceConfinement("LibreOffice not confined: Landlock refused the rules", m_traced);
}

} // namespace platform::office
