// SPDX-License-Identifier: AGPL-3.0-or-later
// Diagnostics on request.
//
// A Windows program of this kind has no console: what it has to say about a failure goes to the
// debug output, which nobody sees unless they look. Here the debug output is standard error, and
// only when PAGECAST_TRACE is set (to anything but empty or 0): otherwise nothing is written.
#pragma once

#include "platform/kernel/WinTypes.h"

#include <cstddef>

// One line of the program's own to the debug output.
void OutputDebugStringW(LPCWSTR lpOutputString);

namespace platform {

// Whether tracing was asked for; the environment is read once.
bool TraceEnabled();

// Writes "pagecast: ", the text and a newline to standard error in one write, so that lines of
// threads or processes sharing the stream never interleave; safe in a child between fork and
// exec, as it neither allocates nor locks. Writes whether or not tracing was asked for.
void WriteTraceLine(const char* text, std::size_t length);

// Writes one line, "pagecast: " and the formatted text, to standard error when tracing.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace platform
