#include "raster/ConvertPdfToJpeg.h"

#include "Jpeg.h"
#include "ScopedTempDir.h"
#include "TestPdf.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs the test from inside a folder, for paths that must be relative to show their effect.
class CurrentFolder {
public:
    explicit CurrentFolder(const fs::path& folder) : m_previous(fs::current_path()) {
        fs::current_path(folder);
    }
    ~CurrentFolder() { fs::current_path(m_previous); }

private:
    fs::path m_previous;
};

TEST(ConvertPdfToJpeg, EveryPageAtTheRequestedResolutionAndFullQuality) {
    ScopedTempDir dir;
    WriteFile((dir.path() / "three.pdf").string(), MakeTestPdf(3, {612, 792}));
    for (const int dpi : {72, 150}) {
        ScopedTempDir out;
        ASSERT_EQ(ConvertPdfToJpeg(dir.file("three.pdf").c_str(), out.folder().c_str(), dpi), 0);
        ASSERT_EQ(FileNames(out.path()),
                  (std::vector<std::string>{"_001.jpg", "_002.jpg", "_003.jpg"}));
        for (const auto& name : FileNames(out.path())) {
            const JpegInfo jpeg = ReadJpegInfo(ReadFile((out.path() / name).string()));
            ASSERT_TRUE(jpeg.valid) << name;
            EXPECT_EQ(jpeg.width, 612 * dpi / 72);
            EXPECT_EQ(jpeg.height, 792 * dpi / 72);
            ASSERT_FALSE(jpeg.quantisation.empty());
            EXPECT_TRUE(std::all_of(jpeg.quantisation.begin(), jpeg.quantisation.end(), [](int q) {
                return q == 1;
            })) << "quality 100 quantises with ones";
        }
    }
}

TEST(ConvertPdfToJpeg, PdfThatCannotBeRenderedGivesTwo) {
    ScopedTempDir dir;
    WriteFile((dir.path() / "cut.pdf").string(), MakeTruncatedPdf(3));
    WriteFile((dir.path() / "noise.pdf").string(), "this is no PDF at all\n\x01\x02\x03");
    for (const char* name : {"cut.pdf", "noise.pdf", "missing.pdf"}) {
        ScopedTempDir out;
        EXPECT_EQ(ConvertPdfToJpeg(dir.file(name).c_str(), out.folder().c_str(), 72),
                  kResultGhostscriptFailed)
            << name;
        EXPECT_TRUE(FileNames(out.path()).empty()) << name;
    }
}

TEST(ConvertPdfToJpeg, StalePictureFromAnEarlierRunDoesNotCountAsSuccess) {
    ScopedTempDir dir;
    WriteFile((dir.path() / "good.pdf").string(), MakeTestPdf(1));
    WriteFile((dir.path() / "cut.pdf").string(), MakeTruncatedPdf(1));
    ASSERT_EQ(ConvertPdfToJpeg(dir.file("good.pdf").c_str(), dir.folder().c_str(), 10), 0);
    EXPECT_EQ(ConvertPdfToJpeg(dir.file("cut.pdf").c_str(), dir.folder().c_str(), 10),
              kResultGhostscriptFailed);
    EXPECT_EQ(ConvertPdfToJpeg(dir.file("good.pdf").c_str(), dir.folder().c_str(), 10), 0);
}

TEST(ConvertPdfToJpeg, PathsWithNonAsciiCharactersAndPercentSigns) {
    ScopedTempDir dir;
    fs::create_directories(dir.path() / "Work 100%" / "图片 %d");
    WriteFile((dir.path() / "报告 %s 100%.pdf").string(), MakeTestPdf(2));
    const std::wstring out = dir.folder() + L"Work 100%/图片 %d/";
    EXPECT_EQ(ConvertPdfToJpeg(dir.file("报告 %s 100%.pdf").c_str(), out.c_str(), 10), 0);
    EXPECT_EQ(FileNames(dir.path() / "Work 100%" / "图片 %d"),
              (std::vector<std::string>{"_001.jpg", "_002.jpg"}));
}

TEST(ConvertPdfToJpeg, PathsThatLookLikeOptionsOrCommandsAreOnlyPaths) {
    ScopedTempDir dir;
    CurrentFolder inside(dir.path());
    WriteFile("-sDEVICE=txtwrite.pdf", MakeTestPdf(1));
    WriteFile("@args.pdf", MakeTestPdf(1));
    fs::create_directories("pictures");
    fs::create_directories("|touch piped");
    fs::create_directories("%pipe%touch device");

    // Input paths that look like a switch or an argument file are rendered as files.
    for (const wchar_t* pdf : {L"-sDEVICE=txtwrite.pdf", L"@args.pdf"}) {
        EXPECT_EQ(ConvertPdfToJpeg(pdf, L"pictures/", 10), 0) << fs::path(pdf);
        EXPECT_EQ(FileNames("pictures"), (std::vector<std::string>{"_001.jpg"}));
        fs::remove("pictures/_001.jpg");
    }
    // Folders that look like a pipe or a device are folders, and the pictures land in them.
    for (const wchar_t* folder : {L"|touch piped/", L"%pipe%touch device/"}) {
        EXPECT_EQ(ConvertPdfToJpeg(L"@args.pdf", folder, 10), 0) << fs::path(folder);
        EXPECT_EQ(FileNames(fs::path(folder)), (std::vector<std::string>{"_001.jpg"}));
    }
    const std::vector<std::string> expected = {"%pipe%touch device", "-sDEVICE=txtwrite.pdf",
                                               "@args.pdf", "pictures", "|touch piped"};
    EXPECT_EQ(FileNames("."), expected) << "no command ran: it would have made a file here";
}

TEST(ConvertPdfToJpeg, FolderWithoutSeparatorIsJoinedAsGiven) {
    ScopedTempDir dir;
    WriteFile((dir.path() / "one.pdf").string(), MakeTestPdf(1));
    fs::create_directories(dir.path() / "pictures");
    EXPECT_EQ(ConvertPdfToJpeg(dir.file("one.pdf").c_str(), dir.file("pictures").c_str(), 10), 0);
    EXPECT_TRUE(fs::exists(dir.path() / "pictures_001.jpg"));
    EXPECT_TRUE(fs::is_empty(dir.path() / "pictures"));
}

} // namespace
