// SPDX-License-Identifier: AGPL-3.0-or-later
// Small PDF documents made on the spot for tests, benchmarks and the example.
#pragma once

#include <string>

struct TestPdfPage {
    double widthPoints = 612;
    double heightPoints = 792;
};

// A valid PDF of `pages` pages of the given size, each showing its number.
std::string MakeTestPdf(int pages, TestPdfPage size = {});
// The same document cut off before its catalogue and cross-reference table.
std::string MakeTruncatedPdf(int pages);
// The same document whose page `damaged` (from 1) is a string where its dictionary should be.
std::string MakePdfWithDamagedPage(int pages, int damaged);
// The same document whose page `odd` (from 1) is of `oddSize` instead.
std::string MakePdfWithOnePageOfSize(int pages, TestPdfPage size, int odd, TestPdfPage oddSize);
// A PDF of a few hundred bytes whose last page draws a form that draws the next one four times,
// `depth` forms deep: 4^depth rectangles, hours of work for Ghostscript at depth 16. Plain pages
// of one square each come before it.
std::string MakeNestedFormsPdf(int depth, int plainPagesBefore = 0);
// A PDF of `pages` square pages of `sidePoints`, each filled with a tile of 64 x 64 pixels of
// noise repeated every `tilePoints`: a few kilobytes that JPEG cannot compress, at a resolution
// where a tile pixel is a picture pixel (64 * 72 / DPI points) about three bytes a pixel.
std::string MakeNoisePdf(int pages, double sidePoints, double tilePoints);
// A one-page PDF whose cross-reference stream states `entries` objects, all but four of them free:
// its entries compress to some 7 KB a million, and a reader that keeps a table of them takes some
// 40 bytes an entry (Ghostscript took 2 GB for 50 million).
std::string MakeHugeXrefStreamPdf(long long entries);
// The text with its first `from` replaced by `to`: a document made into a variant of itself.
std::string Replaced(std::string text, const std::string& from, const std::string& to);
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
