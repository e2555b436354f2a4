// SPDX-License-Identifier: AGPL-3.0-or-later
// Landlock rule sets through the kernel's system calls: once a thread has restricted itself, it
// and everything it starts reach only the files that a rule allows.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The Landlock ABI version that the kernel offers; 0 when it has none or has it turned off.
int LandlockAbi();

class LandlockRuleset {
public:
    // Handles every file-system right the kernel knows, TCP binds and connects, abstract UNIX
    // sockets and signals beyond the domain. Not valid() when the kernel lacks Landlock.
    LandlockRuleset();
    ~LandlockRuleset();
    LandlockRuleset(const LandlockRuleset&) = delete;
    LandlockRuleset& operator=(const LandlockRuleset&) = delete;

    bool valid() const { return m_fd >= 0; }

    // Each allows the file, or everything beneath the folder; a path that does not exist is
    // skipped, as there is nothing to reach there.
    void AllowRead(const std::string& path);
    void AllowReadExecute(const std::string& path);
    // Read, write, create, remove and rename.
    void AllowWrite(const std::string& path);
    // Creating and removing UNIX sockets only, nothing else.
    void AllowSockets(const std::string& path);
    // A device that is read, written and controlled (/dev/null and the like).
    void AllowDevice(const std::string& path);

    // Restricts the calling thread and what it starts from now on; false when it could not.
    // Only async-signal-safe calls: it runs between fork and exec.
    bool RestrictSelf() const;

private:
    void Allow(const std::string& path, std::uint64_t access);

    int m_fd = -1;
    std::uint64_t m_handledFs = 0;
};

} // namespace platform
