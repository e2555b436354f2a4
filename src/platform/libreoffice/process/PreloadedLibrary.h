// SPDX-License-Identifier: AGPL-3.0-or-later
// A library of ours that the loader preloads into LibreOffice (the file guard, nss_wrapper). The
// loader skips one it cannot load with no more than a message, so each is trusted only once it is
// seen among the mappings of the running process.
#pragma once

#include "platform/kernel/UniqueFd.h"

#include <string>
#include <sys/types.h>

namespace platform::office {

class PreloadedLibrary {
public:
    // Opens the library, which stays open while it is used: it is told apart in LibreOffice's
    // mappings by its device and inode, and can reach LibreOffice as an inherited descriptor.
    explicit PreloadedLibrary(const std::string& path);
    PreloadedLibrary(const PreloadedLibrary&) = delete;
    PreloadedLibrary& operator=(const PreloadedLibrary&) = delete;

    // False when the library cannot be opened.
    bool found() const { return m_inode != 0; }
    const std::string& path() const { return m_path; }
    int fd() const { return m_file.get(); }

    // True when the loader would split the path out of LD_PRELOAD (a space or a colon in it): it
    // then reaches LibreOffice as an inherited descriptor.
    bool ByDescriptor() const { return m_path.find_first_of(" :") != std::string::npos; }
    // What LD_PRELOAD names it by, given the descriptor it is inherited at where it must be.
    std::string PreloadName(int inheritedAt) const;

    // True when the library is mapped in the running process.
    bool LoadedIn(pid_t process) const;

private:
    std::string m_path;
    platform::UniqueFd m_file{-1};
    dev_t m_device = 0;
    ino_t m_inode = 0;
    std::string m_realPath;
};

} // namespace platform::office
