// SPDX-License-Identifier: AGPL-3.0-or-later
// How long one rendering may take.
#pragma once

#include <chrono>

namespace platform::ghostscript {

// Long enough for a thousand pages at the highest resolution (a plain page takes about 0.2 s at
// 1024 DPI), as the office limit is for very large documents; short enough that a document built
// to keep Ghostscript busy for hours does not hold the machine.
inline constexpr std::chrono::seconds kDefaultRenderTimeLimit{1800};

// PAGECAST_RENDER_TIMEOUT in seconds; 0 there means none (a zero duration here). Unset or
// unreadable: the default.
std::chrono::seconds RenderTimeLimit();

} // namespace platform::ghostscript
