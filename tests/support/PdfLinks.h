// SPDX-License-Identifier: AGPL-3.0-or-later
// What a PDF links to and draws, read with qpdf: its link annotations' targets and its pictures.
#pragma once

#include <string>
#include <vector>

// The URIs of the PDF's link annotations, page by page in order; empty when it cannot be read.
std::vector<std::string> LinkTargetsOf(const std::string& pdf);

// How many pictures (image XObjects) the PDF's pages draw, each counted once.
int PicturesIn(const std::string& pdf);
