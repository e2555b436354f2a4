// SPDX-License-Identifier: AGPL-3.0-or-later
// Documents that link pictures from outside themselves (LocalWebServer gives an address to link
// to).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

// A picture of one pixel of the colour (0xRRGGBB) as a BMP file.
std::string OnePixelBmp(std::uint32_t rgb);

// A picture of the size in one colour as a BMP file: a size no other picture of a test has tells
// it apart in a PDF.
std::string SolidBmp(int width, int height, std::uint32_t rgb);

// The bytes in base64, as a data: URL carries them.
std::string Base64(const std::string& bytes);

// A flat ODF text document with one paragraph per linked picture URL.
std::string LinkingDocument(const std::string& firstUrl, const std::string& secondUrl);

// How many pictures a PDF draws.
std::size_t PicturesInPdf(const std::string& pdf);

// Whether the PDF file draws a picture of the size, in pixels (as pdfimages lists them).
bool DrawsPictureOfSize(const std::filesystem::path& pdf, int width, int height);
