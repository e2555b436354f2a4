// SPDX-License-Identifier: AGPL-3.0-or-later
// What every child process that runs a Ghostscript instance is given, so that it can be stopped.
//
// Debian's Ghostscript never calls the polling callback of its API, and a thread cannot be
// stopped in the middle of the library: a document built to keep it busy for hours would hold
// the program as long. A child process that renders can be killed at the time limit, leaving
// the program as it was; a crash of the library ends the child, not the program. The children
// are made and supervised by the shared rendering (shares/SharedRender.h).
#pragma once

#include "platform/ghostscript/GhostscriptConfinement.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class InUseMark;
}

namespace platform::ghostscript {

// A private folder for Ghostscript's scratch files (large pages are banded through them),
// removed with whatever Ghostscript left in it, and marked in use meanwhile, so that the next run
// clears it when this one is killed. Empty where it cannot be made.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    std::unique_ptr<platform::InUseMark> m_inUse;
};

// The bytes any one file a child writes may take: the run's (`runBytes`, 0 for no limit), and
// no more than would take a file system of `volumes` into its reserve (DiskReserve.h); none,
// said on the trace, where one already keeps no more than its reserve.
std::optional<unsigned long long> FileBytesWithinReserve(unsigned long long runBytes,
                                                         const std::vector<std::string>& volumes);

// What a child does first, in the process made by fork: it closes every descriptor but the
// standard three, `inherited` (the documents held for it) and `keep`; takes Ghostscript's
// environment away and sends its scratch files to `scratch`; holds every file it writes to
// `fileBytes` (0: no limit); and where `confine`, confines itself to `reach`.
struct ChildSetting {
    std::vector<int> inherited;
    std::string scratch;
    unsigned long long fileBytes = 0;
    bool confine = false;
    GhostscriptReach reach;
};
void PrepareGhostscriptChild(const ChildSetting& setting, const std::vector<int>& keep);

} // namespace platform::ghostscript
