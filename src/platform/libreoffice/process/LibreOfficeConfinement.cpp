// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/process/LibreOfficeConfinement.h"

#include "platform/confine/ConfinementTrace.h"
#include "platform/confine/LocalSocketsOnly.h"
#include "platform/kernel/Module.h"
#include "platform/kernel/Trace.h"
#include "platform/libreoffice/document/EmptyFolder.h"
#include "platform/libreoffice/keeper/InstancePipe.h"
#include "platform/libreoffice/process/FontTable.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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
constexpr const char* kFileGuard = "pagecast-office-files.so";
// Where the file guard is in LibreOffice when its path holds a character that the loader splits
// LD_PRELOAD at (a space or a colon): the first descriptor after the standard ones.
constexpr int kFileGuardDescriptor = 3;

// The file guard, beside the program or where an installed program keeps its modules.
std::string OfficeFileGuardPath() {
    for (const std::string& candidate : ProgramFileCandidates(kFileGuard, "lib/pagecast")) {
        if (::access(candidate.c_str(), R_OK) == 0)
            return candidate;
    }
    return {};
}

} // namespace

LibreOfficeConfinement::LibreOfficeConfinement(const std::string& profileFolder)
    : m_temporaryFolder(profileFolder + "/tmp"), m_traced(ConfinementTraced()) {
    // A LibreOffice that was killed leaves its temporary files behind: they go with the next.
    // Rules hold only for what exists: the profile folder is made before LibreOffice fills it.
    ::mkdir(profileFolder.c_str(), 0700);
    MakeEmptyFolder(m_temporaryFolder);
    const auto read = [this](const std::string& path) {
        m_files.AllowRead(path);
        m_readable += path + "\n";
    };
    for (const char* path : kSystemReadable)
        read(path);
    for (const char* path : kConfigurationReadable)
        read(path);
    // Our font table, wherever the program was installed.
    if (const std::string table = FontTablePath(); !table.empty())
        read(table);
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
        for (const char* path : kHomeReadable)
            read(home + std::string(path));
    }
    for (const char* path : kExecutable) {
        m_files.AllowReadExecute(path);
        m_readable += path + std::string("\n");
    }
    for (const char* device : kDevices) {
        m_files.AllowDevice(device);
        m_writable += device + std::string("\n");
    }
    m_files.AllowSockets(kControlPipeFolder);
    m_files.AllowWrite(profileFolder);
    m_writable += profileFolder + "\n";
    // Without Landlock, the same rules hold in the C library of LibreOffice.
    if (m_files.valid())
        return;
    m_fileGuard = OfficeFileGuardPath();
    if (!m_fileGuard.empty())
        m_fileGuardFile.reset(::open(m_fileGuard.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st;
    if (m_fileGuardFile.get() >= 0 && ::fstat(m_fileGuardFile.get(), &st) == 0) {
        m_fileGuardDevice = st.st_dev;
        m_fileGuardInode = st.st_ino;
    }
    if (char* real = ::realpath(m_fileGuard.c_str(), nullptr)) {
        m_fileGuardRealPath = real;
        std::free(real);
    }
}

bool LibreOfficeConfinement::AdjustEnvironment(std::vector<std::string>& environment,
                                               std::vector<std::string>& preload) const {
    std::erase_if(environment, [](const std::string& variable) {
        return variable.starts_with("TMPDIR=") ||
               variable.starts_with("PAGECAST_OFFICE_READABLE=") ||
               variable.starts_with("PAGECAST_OFFICE_WRITABLE=");
    });
    environment.push_back("TMPDIR=" + m_temporaryFolder);
    if (m_files.valid())
        return true;
    if (m_fileGuardInode == 0) {
        Trace("LibreOffice is not started: the kernel offers no Landlock, and %s cannot be "
              "opened: LibreOffice would reach every file of the user's",
              m_fileGuard.empty() ? kFileGuard : m_fileGuard.c_str());
        return false;
    }
    preload.push_back(FileGuardByDescriptor()
                          ? "/proc/self/fd/" + std::to_string(kFileGuardDescriptor)
                          : m_fileGuard);
    environment.push_back("PAGECAST_OFFICE_READABLE=" + m_readable);
    environment.push_back("PAGECAST_OFFICE_WRITABLE=" + m_writable);
    return true;
}

bool LibreOfficeConfinement::FileGuardInForce(pid_t office) const {
    if (m_files.valid())
        return true;
    // Each mapping: address, permissions, offset, device (major:minor, in hex), inode, path. The
    // guard is known by its device and inode, or by its real path where the file system shows
    // mappings by another inode than stat does (overlay file systems of older kernels).
    std::ifstream maps("/proc/" + std::to_string(office) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string address, permissions, offset, device, path;
        unsigned long long inode = 0;
        unsigned major = 0, minor = 0;
        if (!(fields >> address >> permissions >> offset >> device >> inode) ||
            std::sscanf(device.c_str(), "%x:%x", &major, &minor) != 2)
            continue;
        std::getline(fields >> std::ws, path);
        if ((inode == m_fileGuardInode && ::makedev(major, minor) == m_fileGuardDevice) ||
            (!m_fileGuardRealPath.empty() && path == m_fileGuardRealPath)) {
            TraceConfinement("LibreOffice opens only its installation and profile (no Landlock: "
                             "through the C library, the file guard seen loaded in it)",
                             m_traced);
            return true;
        }
    }
    Trace("LibreOffice is given up: the kernel offers no Landlock, and the file guard %s is not "
          "loaded in it",
          m_fileGuard.c_str());
    return false;
}

int LibreOfficeConfinement::Enter() const {
    TraceConfinement(m_network.Enter() ? "LibreOffice has no network (a namespace of its own)"
                                       : "LibreOffice keeps the network: no user namespace",
                     m_traced);
    // Below the namespace, and where there is none: no address is reached from a document.
    TraceConfinement(AllowOnlyLocalSockets() ? "LibreOffice makes UNIX sockets only (seccomp)"
                                             : "LibreOffice may make any socket: seccomp refused",
                     m_traced);
    // Without Landlock the file guard confines it, once it is seen loaded (FileGuardInForce).
    if (!m_files.valid()) {
        if (!FileGuardByDescriptor())
            return 0;
        // dup2 onto itself would keep the flag that closes it at exec.
        if (m_fileGuardFile.get() == kFileGuardDescriptor)
            ::fcntl(kFileGuardDescriptor, F_SETFD, 0);
        else if (::dup2(m_fileGuardFile.get(), kFileGuardDescriptor) < 0)
            ::_exit(127);
        return 1;
    }
    if (m_files.RestrictSelf())
        TraceConfinement("LibreOffice confined by Landlock to its installation and profile",
                         m_traced);
    else
        TraceConfinement("LibreOffice not confined: Landlock refused the rules", m_traced);
    return 0;
}

} // namespace platform::office
