// A small process of ours between the program and its LibreOffice. It holds the profile's lock for
// as long as LibreOffice runs, ends LibreOffice at once when the program ends or gives it up first,
// and lets a LibreOffice that has agreed to end finish writing its profile, within a grace time,
// without holding the program up.
#pragma once

#include <chrono>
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
// until LibreOffice has ended, then removes the control pipe at `pipePath` if it is a socket of
// ours. Everything after the fork is async-signal-safe.
KeeperStart StartKeeper(const OfficeLaunch& launch, int keptFd, const char* pipePath);

// Tells the keeper that LibreOffice has agreed to end: it no longer ends LibreOffice with the
// program, but kills it when it has not ended within the grace time. Closes the control.
void ReleaseToKeeper(int control, std::chrono::milliseconds grace);

} // namespace platform::office
