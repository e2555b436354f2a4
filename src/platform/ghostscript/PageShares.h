// SPDX-License-Identifier: AGPL-3.0-or-later
// How a document's pages are shared out over Ghostscript instances running at once.
#pragma once

#include <vector>

namespace platform::ghostscript {

// Pages `first` to `last` of the document, from 1.
struct PageShare {
    int first = 1;
    int last = 1;
};

// The cores this process may run on that nothing else keeps busy as rendering starts (the tasks
// runnable at that moment, from /proc/loadavg), at least 1 and at most 8: an instance on a busy
// core only takes time from what runs there, several conversions at once (one per core) each
// render with one; and each instance holds some 30 MB (more for large pages) and starts
// Ghostscript again (a tenth of a second of processor time), so past eight one conversion would
// take the memory of many for a share of the time that its start-up outweighs.
unsigned DefaultRenderInstances();
// The same from the `cores` this process may run on and the tasks `runnable`, itself among them.
unsigned InstancesForIdleCores(unsigned cores, unsigned runnable);

// PAGECAST_RENDER_INSTANCES: the most instances one rendering uses, busy cores or not; 1 renders
// as one instance always did. Unset, 0 or unreadable: DefaultRenderInstances().
unsigned RenderInstances();

// Contiguous shares of `pages` pages at `dpi`, as even as can be, over at most `instances`.
// One share where splitting does not pay: each instance after the first starts Ghostscript again,
// some 0.1 s of processor time on a core of its own, so each share must hold more work than
// that: 16 Letter pages at 150 DPI, four at 300; and at least two pages.
std::vector<PageShare> SharePages(int pages, int dpi, unsigned instances);

// The fewest pages a document must have at `dpi` for two shares to pay.
int FewestPagesWorthSharing(int dpi);

// Whether a document of `bytes` could hold pages enough at `dpi` to be shared out at all: a page
// takes some tens of bytes of a PDF at the very least, so a file too small for the fewest pages
// worth sharing is drawn as given, without reading its page count first.
bool MayBeWorthSharing(long long bytes, int dpi);

} // namespace platform::ghostscript
