// SPDX-License-Identifier: AGPL-3.0-or-later
// Where a Ghostscript instance's standard input, output and error go.
#pragma once

#include <cstddef>

namespace platform::ghostscript {

// The standard input and output callbacks of Ghostscript's API, with their caller handle.
struct GhostscriptStdio {
    int (*input)(void* handle, char* buffer, int length) = nullptr;
    int (*output)(void* handle, const char* text, int length) = nullptr;
    int (*error)(void* handle, const char* text, int length) = nullptr;
    void* handle = nullptr;
};

// Ghostscript's output and errors written into two pipes, as a child of the program writes
// them; its input, where it asks for any, asked of `caller`.
struct PipeEnds {
    int output = -1;
    int error = -1;
    GhostscriptStdio caller;
};

// Callbacks whose handle is the PipeEnds they write through, which must outlive them.
GhostscriptStdio PipeStdio(PipeEnds& ends);

} // namespace platform::ghostscript
