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

// The cores this process may run on that nothing else keeps busy as rendering starts, at most 8:
// past that one conversion's instances would take the memory of many (some 30 MB each, more for
// large pages) for little. Copies cost processor time of their own (a fork, the document opened
// again, its memory copied as it is written), which only pays on cores that would idle.
unsigned DefaultRenderInstances();

// PAGECAST_RENDER_INSTANCES: the most instances one rendering uses, busy cores or not; 1 renders
// as one instance always did. Unset, 0 or unreadable: DefaultRenderInstances().
unsigned RenderInstances();

// Contiguous shares of `pages` pages at `dpi`, as even as can be, over at most `instances`.
// One share where splitting does not pay: each copy after the first costs a fork, opening the
// document again and its memory copied as it is written, some 0.1 to 0.15 s of processor time,
// so each share must hold more work than that: 32 Letter pages at 150 DPI (a 36-page document
// at 150 DPI was drawn no faster in two), eight at 300; and at least two pages.
std::vector<PageShare> SharePages(int pages, int dpi, unsigned instances);

// Whether a document of `bytes` could hold pages enough at `dpi` to be shared out at all: a page
// takes some tens of bytes of a PDF at the very least, so a file too small for the fewest pages
// worth sharing is drawn as given, without reading its page count first.
bool MayBeWorthSharing(long long bytes, int dpi);

} // namespace platform::ghostscript
