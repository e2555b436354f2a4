// SPDX-License-Identifier: AGPL-3.0-or-later
// A small process of ours between the program and its LibreOffice. It holds the profile's lock for
// as long as LibreOffice runs, ends LibreOffice at once when the program ends or gives it up first,
// and lets a LibreOffice that has agreed to end finish writing its profile, within a grace time,
// without holding the program up. A LibreOffice kept for the next document waits idle under it
// until a conversion of our user adopts it, which then owns it as the program did.
#pragma once

#include "platform/libreoffice/keeper/KeeperProtocol.h"

#include <chrono>
#include <string>
#include <sys/types.h>

namespace platform::office {

// Runs in LibreOffice's own process between fork and exec, so only async-signal-safe calls: execs
// LibreOffice, whose parent is `keeper`, closing every descriptor it inherits but the standard
// ones.
struct OfficeLaunch {
    void (*exec)(pid_t keeper, const void* context);
    const void* context;
};

struct KeeperStart {
    pid_t keeper = -1; // ends as LibreOffice ends: with its exit status, or by its signal
    int control = -1;  // ours; its end (shut down, closed, or the program gone) ends LibreOffice
};

// Forks the keeper, a session of its own (a terminal's signals reach the program, which then ends
// LibreOffice), which forks LibreOffice through `launch`. The keeper holds `keptFd` (-1 for none)
// until LibreOffice has ended, then removes the sockets of ours in the folder `pipesFd` (-1 for
// none), which a killed LibreOffice leaves, and what is ours in LibreOffice's temporary folder
// `temporaryFd` (-1 for none) but for the passwd and group files lent it there, which a crashed
// one leaves: links are removed, never followed. Everything after the fork is async-signal-safe.
KeeperStart StartKeeper(const OfficeLaunch& launch, int keptFd, int pipesFd = -1,
                        int temporaryFd = -1);

// Tells the keeper that LibreOffice has agreed to end: it no longer ends LibreOffice with the
// program, but kills it when it has not ended within the grace time. Closes the control.
void ReleaseToKeeper(int control, std::chrono::milliseconds grace);

// Hands an idle LibreOffice to its keeper for up to `idle`: it listens at the socket `socketName`
// in `socketFolder` (the user's private cache folder; a socket of ours there is replaced, and the
// folder is reached through a descriptor, so its path may be of any length) for the next
// conversion, which adopts it with
// AdoptFromKeeper; unadopted, LibreOffice is asked to end and killed after the grace, and with
// `removeFolder` the socket's folder is removed once it has ended. Closes the control; false when
// LibreOffice could not be handed over, and the keeper then kills it.
bool KeepUnderKeeper(int control, std::chrono::seconds idle, std::chrono::milliseconds grace,
                     const KeptOfficeRecord& kept, const std::string& socketFolder,
                     const std::string& socketName, bool removeFolder = false);

// What adopting a kept LibreOffice gives: its keeper's control (its end, or the adopter's, ends
// LibreOffice), the lock of its profile, and its record.
struct Adoption {
    int control = -1;
    int lock = -1;
    KeptOfficeRecord kept;
};
// Connects to the keeper listening at the socket in the folder and adopts its LibreOffice; false
// when no keeper of ours listens there, or another conversion was first.
bool AdoptFromKeeper(const std::string& socketFolder, const std::string& socketName,
                     Adoption& adoption);

} // namespace platform::office
