// SPDX-License-Identifier: AGPL-3.0-or-later
// Whether a picture is all there.
#pragma once

#include <string>

// True when the file begins with a JPEG's start-of-image marker and ends with its end-of-image
// marker: an empty file, or one cut off while it was written, is no picture.
bool IsWholeJpeg(const std::wstring& path);
