// SPDX-License-Identifier: AGPL-3.0-or-later
// One PDF rendered by several Ghostscript instances at once, each drawing the next page due, so
// that a long document uses every core it is given.
#pragma once

#include "platform/ghostscript/request/GhostscriptEntryPoints.h"
#include "platform/ghostscript/request/GhostscriptRequest.h"
#include "platform/ghostscript/request/GhostscriptStdio.h"
#include "platform/ghostscript/request/RenderLimits.h"
#include "platform/ghostscript/shares/CoreUse.h"

#include <optional>
#include <string>
#include <vector>

namespace platform::ghostscript {

// Runs `instance` over the request's arguments (options, then one document last) as Ghostscript
// would, in the calling process (the child that renders): what it writes goes to `stdio`, the
// pictures to the folder of the output file pattern, under the names one instance gives
// them, and its page reports come in page order ("Processing pages 1 through N.", then "Page 1"
// on), each page's only once its earlier picture is in place. `instance` is not yet started:
// a copy of the process starts it at once while the pages are counted (CountPdfPages); where
// they are worth it (InstancesWorthStarting), more copies start instances of their own: as
// many as `limits.instances` asks, or as stand idle by `idleness`, within the `usableCores` and
// as many as `limits.memory` and the `memoryLeft` on the machine hold (MemoryUse.h), each held to
// an equal share of `limits.memory`. Each
// instance draws one page at a time, whichever is next, at most two an instance ahead of the page
// whose turn it is, and moves its picture to a name of the page's own once Ghostscript has written
// it. The pictures reach their names in page order, and none after a page without one or a failed
// instance: there, as in one instance, nothing later bears a page's name. Where the instances
// cannot open the document as one would run it, `instance` itself runs it as given. Returns
// Ghostscript's code, the failing page's where one failed.
int RenderInShares(void* instance, const GhostscriptEntryPoints& calls,
                   const GhostscriptRequest& request, const GhostscriptStdio& stdio,
                   const RenderLimits& limits, unsigned usableCores, CoreIdleness& idleness,
                   std::optional<unsigned long long> memoryLeft);

} // namespace platform::ghostscript
