// SPDX-License-Identifier: AGPL-3.0-or-later
// Whether Ghostscript reads a file as a PDF, decided as Ghostscript decides it, from its first
// bytes: a file it takes for PostScript runs whatever program it holds, its own page device and
// BeginPage included, past every check put before it.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform::ghostscript {

// The bytes of a file's start that decide it.
inline constexpr std::size_t kPdfHeaderWindow = 1024;

// Whether a file whose first bytes are `head` (kPdfHeaderWindow, or the whole of a shorter file)
// is read by Ghostscript's `run` as a PDF: past leading blanks and control bytes it starts with
// neither "%!" nor "%%", and "%PDF-" follows within those bytes, with no "%!PS" before it.
bool StartsAsPdf(std::string_view head);

} // namespace platform::ghostscript
