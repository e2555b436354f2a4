// SPDX-License-Identifier: AGPL-3.0-or-later
// One PDF rendered by one or several Ghostscript instances, each in a process of its own, so
// that a long document uses every core it is given and a time limit can end any of them.
#pragma once

#include "platform/ghostscript/request/GhostscriptEntryPoints.h"
#include "platform/ghostscript/request/GhostscriptRequest.h"
#include "platform/ghostscript/request/GhostscriptStdio.h"
#include "platform/ghostscript/request/RenderLimits.h"
#include "platform/ghostscript/shares/CoreUse.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::ghostscript {

// What the machine offers a rendering, read before any instance starts.
struct RenderResources {
    unsigned usableCores = 1;
    CoreIdleness* idleness = nullptr;
    std::optional<unsigned long long> memoryLeft;
    // The file systems the instances write to, which must keep their reserve (DiskReserve.h).
    std::vector<std::string> volumes;
    // Run first in each instance's process, made by fork, with the descriptors it must keep
    // open: it closes the others, isolates Ghostscript's environment and confines the process.
    std::function<void(const std::vector<int>& keep)> prepare;
};

// Runs `instance`, not yet started, over the request's arguments (options, then one document
// last) as Ghostscript would, in processes of its own made by fork, under one supervisor
// (RenderSupervisor.h) that keeps `limits`: what they write goes to `stdio` on the calling
// thread, the pictures to the folder of the output file pattern under the names one instance
// gives them, and their page reports come in page order ("Processing pages 1 through N.", then
// "Page 1" on), each page's only once its earlier picture is in place. As many processes as the
// document's stated objects could make pages worth (InstancesWorthStarting) start at once, each
// held to an equal share of `limits.memory`, within the usable cores, `limits.instances` and as
// many as `limits.memory` and the memory left hold (MemoryUse.h); while they start the pages are
// counted (CountPdfPages), and those the count or the idle cores would not hold are ended. Each
// draws one page at a time, whichever is next, at most two an instance ahead of the page whose turn
// it is. Where the document is not worth sharing, or the instances cannot open it page by page, one
// instance runs it as given. Returns Ghostscript's code, the failing page's where one failed.
int RenderInShares(void* instance, const GhostscriptEntryPoints& calls,
                   const GhostscriptRequest& request, const GhostscriptStdio& stdio,
                   const RenderLimits& limits, const RenderResources& resources);

} // namespace platform::ghostscript
