// SPDX-License-Identifier: AGPL-3.0-or-later
// How many Ghostscript instances a document's pages are worth.
#pragma once

namespace platform::ghostscript {

// The most instances one rendering starts, whatever the cores: each holds some 30 MB (more for
// large pages) and its own start.
inline constexpr unsigned kMostInstances = 32;

// The instances worth starting for `pages` pages at `dpi`, at most `most`: each after the first
// starts Ghostscript again, some 0.1 s of processor time on a core of its own while the first
// starts too, so each must have work enough to gain from it: four Letter pages at 150 DPI, one at
// 300; and at least two pages. 1 where sharing does not pay.
unsigned InstancesWorthStarting(int pages, int dpi, unsigned most);

// The fewest pages a document must have at `dpi` for two instances to pay.
int FewestPagesWorthSharing(int dpi);

// Whether a document of `bytes` could hold pages enough at `dpi` to be shared out at all: a page
// takes some tens of bytes of a PDF at the very least, so a file too small for the fewest pages
// worth sharing is drawn as given, without reading its page count first.
bool MayBeWorthSharing(long long bytes, int dpi);

} // namespace platform::ghostscript
