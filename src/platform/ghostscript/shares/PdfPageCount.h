// SPDX-License-Identifier: AGPL-3.0-or-later
// The pages of a PDF as its page tree states them, read by qpdf in a few milliseconds, where
// Ghostscript must first start, a tenth of a second, before it can count them. The document is a
// stranger's: it is read by the parser program (kernel/ParserProgram.h) under a time and a memory
// limit, confined to the document.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace platform::ghostscript {

// The page count the document at `path` states; none where it cannot be read within `limit`, or
// where it is a portfolio, whose embedded files Ghostscript draws instead of its pages. Only a
// guess: whoever draws the pages checks it against the count of its own.
std::optional<int> CountPdfPages(const std::string& path, std::chrono::milliseconds limit);

// The parser program's side of the count: qpdf loaded, before the program confines itself (false
// when it cannot be); then the count the page tree of the file at `path` states, 0 where none.
bool LoadPageCounter();
int PageTreeCountHere(const char* path);

// The objects the document's last cross-reference section says it has (the trailer's /Size), read
// from the file's last 8 KB without parsing it: a bound on its pages that costs one read. None
// where the end of the file says nothing of it.
std::optional<long long> StatedObjectCount(const std::string& path);

} // namespace platform::ghostscript
