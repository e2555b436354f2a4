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

// The cores this process may run on, at most 8: past that one conversion's instances would
// take the memory of many (some 30 MB each, more for large pages) for little, and a server
// converting many documents at a time already has its cores busy.
unsigned DefaultRenderInstances();

// PAGECAST_RENDER_INSTANCES: the most instances one rendering uses; 1 renders as one instance
// always did. Unset, 0 or unreadable: DefaultRenderInstances().
unsigned RenderInstances();

// Contiguous shares of `pages` pages at `dpi`, as even as can be, over at most `instances`.
// One share where splitting does not pay: each instance after the first costs a fork, opening
// the document again and loading its fonts again (some 50 ms of processor time for a document
// of one font), so each share must hold about twice that in work, sixteen Letter pages at 150
// DPI or four at 300, and at least two pages.
std::vector<PageShare> SharePages(int pages, int dpi, unsigned instances);

} // namespace platform::ghostscript
