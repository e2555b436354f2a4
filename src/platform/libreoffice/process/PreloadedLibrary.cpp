// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/process/PreloadedLibrary.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace platform::office {

PreloadedLibrary::PreloadedLibrary(const std::string& path) : m_path(path) {
    if (path.empty())
        return;
    m_file.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st;
    if (m_file.get() >= 0 && ::fstat(m_file.get(), &st) == 0 && S_ISREG(st.st_mode)) {
        m_device = st.st_dev;
        m_inode = st.st_ino;
    }
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        m_realPath = real;
        std::free(real);
    }
}

std::string PreloadedLibrary::PreloadName(int inheritedAt) const {
    return ByDescriptor() ? "/proc/self/fd/" + std::to_string(inheritedAt) : m_path;
}

bool PreloadedLibrary::LoadedIn(pid_t process) const {
    if (!found())
        return false;
    // Each mapping: address, permissions, offset, device (major:minor, in hex), inode, path. The
    // library is known by its device and inode, or by its real path where the file system shows
    // mappings by another inode than stat does (overlay file systems of older kernels).
    std::ifstream maps("/proc/" + std::to_string(process) + "/maps");
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string address, permissions, offset, device, path;
        unsigned long long inode = 0;
        unsigned major = 0, minor = 0;
        if (!(fields >> address >> permissions >> offset >> device >> inode) ||
            std::sscanf(device.c_str(), "%x:%x", &major, &minor) != 2)
            continue;
        std::getline(fields >> std::ws, path);
        if ((inode == m_inode && ::makedev(major, minor) == m_device) ||
            (!m_realPath.empty() && path == m_realPath))
            return true;
    }
    return false;
}

} // namespace platform::office
