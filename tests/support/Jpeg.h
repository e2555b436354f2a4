// SPDX-License-Identifier: AGPL-3.0-or-later
// What a test needs to know of a JPEG file: its size and its quantisation tables.
#pragma once

#include <string>
#include <vector>

struct JpegInfo {
    bool valid = false;
    int width = 0;
    int height = 0;
    // Every entry of every quantisation table; all 1 at quality 100.
    std::vector<int> quantisation;
};

JpegInfo ReadJpegInfo(const std::string& bytes);

// The name one Ghostscript instance gives the picture of `page`: _001.jpg for the first.
std::string PagePictureName(int page);

// The names one Ghostscript instance gives the pictures of pages 1 to `pages`: _001.jpg on.
std::vector<std::string> PictureNames(int pages);
