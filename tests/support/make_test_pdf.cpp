// SPDX-License-Identifier: AGPL-3.0-or-later
// Writes a test PDF: make_test_pdf OUTPUT PAGES [WIDTH_POINTS HEIGHT_POINTS]
#include "TestPdf.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: %s OUTPUT PAGES [WIDTH_POINTS HEIGHT_POINTS]\n", argv[0]);
        return 2;
    }
    TestPdfPage size;
    if (argc == 5)
        size = {std::atof(argv[3]), std::atof(argv[4])};
    WriteFile(argv[1], MakeTestPdf(std::atoi(argv[2]), size));
    return 0;
}
