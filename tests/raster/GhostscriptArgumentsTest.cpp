// SPDX-License-Identifier: AGPL-3.0-or-later
#include "raster/GhostscriptArguments.h"

#include <gtest/gtest.h>

namespace {

TEST(GhostscriptArgumentsTest, WorkedExample) {
    const GhostscriptArguments expected = {"pdf2img",
                                           "-dNOPAUSE",
                                           "-dBATCH",
                                           "-sDEVICE=jpeg",
                                           "-dJPEGQ=100",
                                           "-dSAFER",
                                           "-r150",
                                           "-sOutputFile=/pictures/_%03d.jpg",
                                           "/reports/Q3 summary.pdf"};
    EXPECT_EQ(BuildGhostscriptArguments("/reports/Q3 summary.pdf", "/pictures/", 150), expected);
}

TEST(GhostscriptArgumentsTest, ResolutionAndOutputEntries) {
    struct Case {
        const char* folder;
        int dpi;
        std::vector<std::string> tail; // from the resolution on
    };
    const Case cases[] = {
        // One dot per inch needs a screen Ghostscript can build; no other resolution gets it.
        {"/p/", 1, {"-r1", "-dDITHERPPI=1", "-sOutputFile=/p/_%03d.jpg", "/a.pdf"}},
        {"/p/", 2, {"-r2", "-sOutputFile=/p/_%03d.jpg", "/a.pdf"}},
        {"/p/", 1024, {"-r1024", "-sOutputFile=/p/_%03d.jpg", "/a.pdf"}},
        {"/Work 100%/", 300, {"-r300", "-sOutputFile=/Work 100%%/_%03d.jpg", "/a.pdf"}},
        {"/p", 72, {"-r72", "-sOutputFile=/p_%03d.jpg", "/a.pdf"}},
    };
    for (const auto& c : cases) {
        const GhostscriptArguments arguments = BuildGhostscriptArguments("/a.pdf", c.folder, c.dpi);
        ASSERT_GE(arguments.size(), 6 + c.tail.size());
        EXPECT_EQ(GhostscriptArguments(arguments.begin() + 6, arguments.end()), c.tail) << c.dpi;
    }
}

TEST(GhostscriptArgumentsTest, WhatGhostscriptCarriesByteForByte) {
    struct Case {
        std::string argument;
        bool carried;
    };
    const Case cases[] = {
        {"/plain/name.pdf", true},
        {"/\xE6\x8A\xA5\xE5\x91\x8A %d (1) \\.pdf", true},
        {"/a/|touch x/b.pdf", false}, // refused in safe mode
        {"/a/%pipe%x/b.pdf", false},  // refused in safe mode
        {"/a/%stdin.pdf", true},
        {"/\xF0\x9F\x93\x84.pdf", true},
        {"/r\xFF.pdf", false},                 // not UTF-8: dropped by Ghostscript
        {"/o\xE9/x.pdf", false},               // Latin-1
        {"/r\xC0\x80.pdf", false},             // overlong NUL: Ghostscript cuts the name there
        {"/r\xED\xA0\x80.pdf", false},         // a surrogate
        {"/r\xF4\x90\x80\x80.pdf", false},     // past U+10FFFF
        {"/r\xE6\x8A", false},                 // cut short
        {"/" + std::string(2046, 'x'), true},  // Ghostscript's longest argument
        {"/" + std::string(2047, 'x'), false}, // refused as "Command too long"
    };
    for (const auto& c : cases)
        EXPECT_EQ(CarriedByGhostscript(c.argument), c.carried) << c.argument.substr(0, 40);
}

} // namespace
