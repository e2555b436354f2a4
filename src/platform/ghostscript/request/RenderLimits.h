// SPDX-License-Identifier: AGPL-3.0-or-later
// How much one rendering may take: time, pixels, bytes, memory and Ghostscript instances.
#pragma once

#include <chrono>

namespace platform::ghostscript {

// Each limit is zero for none. Every one is far past what ordinary documents need (the figures
// are in the benchmarks' README) and stops a document built to take a machine's time or disk.
struct RenderLimits {
    // The whole rendering. A thousand plain pages at 1024 DPI take some four minutes.
    std::chrono::seconds run{1800};
    // Opening the document, each page, and closing: the largest page the pixel limit lets
    // through, of noise, takes some 2 to 20 seconds, a plain page at 1024 DPI a quarter.
    std::chrono::seconds page{120};
    // Pixels of one page: A0 at 300 DPI is 140 million, A4 and Letter at 1024 DPI 101 and 98.
    unsigned long long pagePixels = 150ULL * 1000 * 1000;
    // Bytes of the pictures of one run together, and of any one file Ghostscript writes: a
    // thousand pages at 1024 DPI take some 2 GB, a thousand scanned pages at 300 DPI up to 17.
    unsigned long long runBytes = 32768ULL * 1024 * 1024;
    // Bytes of data (heap and private mappings) the Ghostscript instances of one rendering may
    // take beyond what they started with, together: each instance holds an equal share. A
    // page at 1024 DPI is drawn in bands within some 30 MB; a document built to make Ghostscript
    // decode one huge image or cross-reference table would take the machine's memory unbounded.
    unsigned long long memory = 2048ULL * 1024 * 1024;
    // Ghostscript instances at once, within the cores this process may use; 0 for as many as
    // stand idle, 1 for one instance over the whole document, as the program describes it.
    unsigned instances = 0;
};

// The limits the user set: PAGECAST_RENDER_TIMEOUT and PAGECAST_RENDER_PAGE_TIMEOUT in seconds,
// PAGECAST_RENDER_MEGAPIXELS in millions of pixels, PAGECAST_RENDER_MEGABYTES and
// PAGECAST_RENDER_MEMORY in MiB; 0 means no limit, unset or unreadable the default.
// PAGECAST_RENDER_INSTANCES: unset, 0 or unreadable is as many as stand idle.
RenderLimits RenderLimitsOfEnvironment();

} // namespace platform::ghostscript
