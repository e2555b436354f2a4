// SPDX-License-Identifier: AGPL-3.0-or-later
// The one loop that watches every Ghostscript instance of a rendering, one or many: it keeps the
// render limits, relays what the instances say in page order, and puts each picture in place.
#pragma once

#include "platform/ghostscript/request/GhostscriptStdio.h"
#include "platform/ghostscript/request/RenderLimits.h"
#include "platform/ghostscript/shares/InstanceReports.h"
#include "platform/ghostscript/shares/SharePictureNames.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace platform::ghostscript {

// An instance draws pages it is told (Share), or the whole document as given (Whole).
enum class InstanceRole { Share, Whole };

// What became of one instance: a report, with the text a Said one carries, or its end.
struct InstanceEvent {
    std::size_t instance = 0;
    bool ended = false; // its reports are over: it exited, or was ended
    int signal = 0;     // ended: the signal that ended it, 0 where it exited
    Report report;
    std::string text;
};

// The instances of one rendering, as the supervisor reaches them: real processes, or a test's
// stand-ins.
class InstanceTable {
public:
    using Clock = std::chrono::steady_clock;
    virtual ~InstanceTable() = default;

    virtual std::size_t Count() const = 0;
    virtual InstanceRole Role(std::size_t index) const = 0;
    // What the instances reported, waiting until `until` at most for the first of it; empty when
    // nothing came by then.
    virtual std::vector<InstanceEvent> Wait(Clock::time_point until) = 0;
    // False where the instance cannot be told (it has ended).
    virtual bool Tell(std::size_t index, Order order) = 0;
    // Ends the instance at once: nothing more is reported of it.
    virtual void Kill(std::size_t index) = 0;
    // Starts one more instance, one that draws the whole document as given; false where none can
    // be started.
    virtual bool StartWhole() = 0;
    virtual Clock::time_point Now() const { return Clock::now(); }
};

struct SupervisedRendering {
    RenderLimits limits;
    // Where what the instances say goes; a callback left out writes to the process's own stream.
    GhostscriptStdio stdio;
    SharePictureNames names{"", ""};
    // The folder of the pictures, whose picture files are removed when they pass the run's bytes.
    std::string outputFolder;
    // The file systems that must keep their reserve (DiskReserve.h).
    std::vector<std::string> volumes;
    // Pictures drawn ahead of the page whose turn it is, at most.
    std::size_t ahead = 2;
};

// Supervises the instances of `table` until the rendering ends; Ghostscript's code, as one
// instance would give it. Share instances draw one page at a time, whichever is next; their
// pictures are put in place under the page's name, and what they said relayed, in page order,
// and nothing is after a page without a picture, or one whose instance failed, was killed or ran
// out of time: there, as in one instance, the rendering ends. Where the first share instance
// cannot open the document page by page, the share instances are ended and a Whole one started.
// Each limit of `rendering.limits` is kept here alone: the run's time, each page's time (an
// instance's opening, page or end), the pictures' bytes counted in page order as each is put in
// place (or, from a Whole instance, as the next page begins), the reserve of the volumes; the
// trace says once why a rendering was stopped.
int SuperviseRendering(InstanceTable& table, const SupervisedRendering& rendering);

} // namespace platform::ghostscript
