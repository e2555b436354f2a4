// SPDX-License-Identifier: AGPL-3.0-or-later
// Writes a test PDF:
//   make_test_pdf OUTPUT PAGES [WIDTH_POINTS HEIGHT_POINTS]   pages showing their numbers
//   make_test_pdf OUTPUT PAGES noise SIDE_POINTS TILE_POINTS   square pages of tiled noise
//   make_test_pdf OUTPUT DEPTH nested                          one page of nested forms
//   make_test_pdf OUTPUT PAGES odd PAGE WIDTH_POINTS HEIGHT_POINTS   Letter, one page of its own
//   make_test_pdf OUTPUT ENTRIES xref                          a cross-reference stream that
//                                                              states ENTRIES objects
#include "TestPdf.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    const int count = argc > 2 ? std::atoi(argv[2]) : 0;
    if (argc == 6 && std::strcmp(argv[3], "noise") == 0) {
        WriteFile(argv[1], MakeNoisePdf(count, std::atof(argv[4]), std::atof(argv[5])));
        return 0;
    }
    if (argc == 7 && std::strcmp(argv[3], "odd") == 0) {
        WriteFile(argv[1], MakePdfWithOnePageOfSize(count, {}, std::atoi(argv[4]),
                                                    {std::atof(argv[5]), std::atof(argv[6])}));
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[3], "xref") == 0) {
        WriteFile(argv[1], MakeHugeXrefStreamPdf(std::atoll(argv[2])));
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[3], "nested") == 0) {
        WriteFile(argv[1], MakeNestedFormsPdf(count));
        return 0;
    }
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr,
                     "usage: %s OUTPUT PAGES [WIDTH_POINTS HEIGHT_POINTS]\n"
                     "       %s OUTPUT PAGES noise SIDE_POINTS TILE_POINTS\n"
                     "       %s OUTPUT DEPTH nested\n"
                     "       %s OUTPUT ENTRIES xref\n"
                     "       %s OUTPUT PAGES odd PAGE WIDTH_POINTS HEIGHT_POINTS\n",
                     argv[0], argv[0], argv[0], argv[0], argv[0]);
        return 2;
    }
    TestPdfPage size;
    if (argc == 5)
        size = {std::atof(argv[3]), std::atof(argv[4])};
    WriteFile(argv[1], MakeTestPdf(count, size));
    return 0;
}
