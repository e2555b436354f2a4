// SPDX-License-Identifier: AGPL-3.0-or-later
// What a LibreOffice process of ours may reach: no network, and through Landlock only its
// installation, fonts and system configuration to read and its own profile to write. Documents
// reach it through its profile (see DocumentExchange).
#pragma once

#include "platform/confine/Landlock.h"
#include "platform/confine/PrivateNetwork.h"
#include "platform/kernel/UniqueFd.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace platform::office {

class LibreOfficeConfinement {
public:
    // Prepares the rules in the parent; the profile folder must exist.
    explicit LibreOfficeConfinement(const std::string& profileFolder);
    LibreOfficeConfinement(const LibreOfficeConfinement&) = delete;
    LibreOfficeConfinement& operator=(const LibreOfficeConfinement&) = delete;

    // Where LibreOffice keeps its temporary files: a folder of its profile, emptied here.
    const std::string& temporaryFolder() const { return m_temporaryFolder; }

    // Puts the temporary folder in TMPDIR of the environment LibreOffice is given, and without
    // Landlock, the file guard's rules (see OfficeFileGuard.cpp), the guard itself going into
    // `preload`. False, traced, when the kernel offers no Landlock and the guard is missing:
    // LibreOffice would reach every file of the user's.
    bool AdjustEnvironment(std::vector<std::string>& environment,
                           std::vector<std::string>& preload) const;

    // Confines the calling process; between fork and exec, so only async-signal-safe calls. Returns
    // how many descriptors from 3 on the process must keep open into LibreOffice (the file guard,
    // where the loader cannot be given its path).
    int Enter() const;

    // True when the file guard, where it is needed, is loaded in the running LibreOffice `office`;
    // traces which confinement of its files is in force.
    bool FileGuardInForce(pid_t office) const;

private:
    // True when the guard's path holds a character the loader splits LD_PRELOAD at (a space or a
    // colon): it then reaches LibreOffice as an inherited descriptor.
    bool FileGuardByDescriptor() const {
        return m_fileGuard.find_first_of(" :") != std::string::npos;
    }

    std::string m_temporaryFolder;
    LandlockRuleset m_files;
    // The same rules, one path a line, for the file guard where the kernel has no Landlock.
    std::string m_readable;
    std::string m_writable;
    std::string m_fileGuard; // its path, when it is used
    // Open while it is used: it is told apart in LibreOffice's mappings by its device and inode,
    // and reaches a LibreOffice whose loader could not split its path out of LD_PRELOAD as an
    // inherited descriptor.
    platform::UniqueFd m_fileGuardFile{-1};
    dev_t m_fileGuardDevice = 0;
    ino_t m_fileGuardInode = 0;
    std::string m_fileGuardRealPath;
    PrivateNetwork m_network;
    bool m_traced;
};

} // namespace platform::office
