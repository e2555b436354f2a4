// SPDX-License-Identifier: AGPL-3.0-or-later
// What a LibreOffice process of ours may reach: no network, and through Landlock only its
// installation, fonts and system configuration to read and its own profile to write. Documents
// reach it through its profile (see DocumentExchange).
#pragma once

#include "platform/confine/Landlock.h"
#include "platform/confine/PrivateNetwork.h"

#include <string>
#include <vector>

namespace platform::office {

class LibreOfficeConfinement {
public:
    // Prepares the rules in the parent; the profile folder must exist. `preloaded`: the library of
    // ours that is preloaded into LibreOffice, which it must read.
    LibreOfficeConfinement(const std::string& profileFolder, const std::string& preloaded);
    LibreOfficeConfinement(const LibreOfficeConfinement&) = delete;
    LibreOfficeConfinement& operator=(const LibreOfficeConfinement&) = delete;

    // Where LibreOffice keeps its temporary files: a folder of its profile, emptied here.
    const std::string& temporaryFolder() const { return m_temporaryFolder; }
    // True when the kernel holds LibreOffice to its files; else the file guard must, in the C
    // library of LibreOffice (see OfficeFileGuard.cpp).
    bool FilesByLandlock() const { return m_files.valid(); }

    // Puts the temporary folder in TMPDIR of the environment LibreOffice is given and, where the
    // file guard holds the rules, the rules. False, traced, when the rules cannot be told to the
    // guard whole (a path with a newline, which separates them).
    bool AdjustEnvironment(std::vector<std::string>& environment) const;

    // Confines the calling process; between fork and exec, so only async-signal-safe calls.
    void Enter() const;

private:
    std::string m_temporaryFolder;
    LandlockRuleset m_files;
    // The same rules, one path a line, for the file guard where the kernel has no Landlock.
    std::string m_readable;
    std::string m_writable;
    std::string m_unsayable; // a path of the rules that holds a newline
    PrivateNetwork m_network;
    bool m_traced;
};

} // namespace platform::office
