#include "raster/GhostscriptArguments.h"
#include "raster/WideToAnsi.h"

#include <gtest/gtest.h>

namespace {

TEST(GhostscriptArguments, WorkedExample) {
    const GhostscriptArguments expected = {"pdf2img",
                                           "-dNOPAUSE",
                                           "-dBATCH",
                                           "-sDEVICE=jpeg",
                                           "-dJPEGQ=100",
                                           "-dSAFER",
                                           "-r150",
                                           "-sOutputFile=/pictures/_%03d.jpg",
                                           "/reports/Q3 summary.pdf"};
    EXPECT_EQ(BuildGhostscriptArguments(L"/reports/Q3 summary.pdf", L"/pictures/", 150), expected);
}

TEST(GhostscriptArguments, ResolutionAndOutputEntries) {
    struct Case {
        const wchar_t* pdf;
        const wchar_t* folder;
        int dpi;
        const char* resolution;
        const char* output;
        const char* input;
    };
    const Case cases[] = {
        {L"/a.pdf", L"/p/", 1, "-r1", "-sOutputFile=/p/_%03d.jpg", "/a.pdf"},
        {L"/a.pdf", L"/p/", 1024, "-r1024", "-sOutputFile=/p/_%03d.jpg", "/a.pdf"},
        {L"/a.pdf", L"/p/", -5, "-r-5", "-sOutputFile=/p/_%03d.jpg", "/a.pdf"},
        {L"/a.pdf", L"/Work 100%/", 300, "-r300", "-sOutputFile=/Work 100%%/_%03d.jpg", "/a.pdf"},
        {L"/a.pdf", L"/p", 72, "-r72", "-sOutputFile=/p_%03d.jpg", "/a.pdf"},
        {L"/报告 %d.pdf", L"/图片/", 72, "-r72", "-sOutputFile=/\xE5\x9B\xBE\xE7\x89\x87/_%03d.jpg",
         "/\xE6\x8A\xA5\xE5\x91\x8A %d.pdf"},
        // Paths that Ghostscript would read as a switch, an argument file, a pipe or a device.
        {L"-sDEVICE=txtwrite.pdf", L"p/", 72, "-r72", "-sOutputFile=p/_%03d.jpg",
         "./-sDEVICE=txtwrite.pdf"},
        {L"@more.pdf", L"p/", 72, "-r72", "-sOutputFile=p/_%03d.jpg", "./@more.pdf"},
        {L"a-b@c.pdf", L"|touch x/", 72, "-r72", "-sOutputFile=./|touch x/_%03d.jpg", "a-b@c.pdf"},
        {L"a.pdf", L"%pipe%touch x/", 72, "-r72", "-sOutputFile=./%%pipe%%touch x/_%03d.jpg",
         "a.pdf"},
        {L"", L"", 72, "-r72", "-sOutputFile=_%03d.jpg", ""},
    };
    for (const auto& c : cases) {
        const GhostscriptArguments arguments = BuildGhostscriptArguments(c.pdf, c.folder, c.dpi);
        EXPECT_EQ(arguments[6], c.resolution);
        EXPECT_EQ(arguments[7], c.output);
        EXPECT_EQ(arguments[8], c.input);
    }
}

TEST(WideToAnsi, NarrowsToTheAnsiCodePage) {
    EXPECT_EQ(WideToAnsi(nullptr), "");
    EXPECT_EQ(WideToAnsi(L""), "");
    EXPECT_EQ(WideToAnsi(L"plain"), "plain");
    EXPECT_EQ(WideToAnsi(L"Größe 报告"), "Gr\xC3\xB6\xC3\x9F"
                                         "e \xE6\x8A\xA5\xE5\x91\x8A");
}

} // namespace
