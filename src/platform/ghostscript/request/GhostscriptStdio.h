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

} // namespace platform::ghostscript
