// SPDX-License-Identifier: AGPL-3.0-or-later
// The C runtime's stream opening by a wide path.
#pragma once

#include <cstdio>

// Opens the file at `path` with the fopen `mode` ("rb" and the like); null on failure.
std::FILE* _wfopen(const wchar_t* path, const wchar_t* mode);
