// The job's outcomes for office documents, with a Word server that writes a real PDF at save-as
// and the real rasteriser.
#include "job/ConvertDocument.h"

#include "ScopedTempDir.h"
#include "TestPdf.h"
#include "app/WorkingFolders.h"
#include "office/RecordingServer.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Takes one Word document through ConvertDocument with each mix of wanted PDF and pictures, then
// with a failing export and with a failing rasteriser. Tests call Convert, which fixes the DPI at
// 10, and compare the result with the file names left in the output folder and in Temp. SetUp has
// to set g_strTempDir before a conversion, because the intermediate PDF is placed there. The fake
// Word creates a file at the path it is handed, so the rasteriser has one to open.
class OfficeOutcomeTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(app.path() / "Temp");
        g_strTempDir = app.folder() + L"Temp/";
        WriteFile((in.path() / "Quarterly report.final.docx").string(), "a document");
        ServeWordObjects(word);
        word.OnCall(L"document", 0x66, [](const std::vector<const VARIANT*>& arguments) {
            // The argument does not hold the path itself: it points to another VARIANT, whose
            // string is the path.
            const VARIANT* path = arguments.at(0)->pvarVal;
            WriteFile(platform::ToUtf8(path->bstrVal), MakeTestPdf(2));
        });
    }
    int Convert(bool wantPdf, bool wantPictures) {
        return ConvertDocument(in.file("Quarterly report.final.docx").c_str(), out.folder().c_str(),
                               wantPdf, wantPictures, 10);
    }

    ScopedTempDir app, in, out;
    RecordingServer word{L"Word.Application"};
};

TEST_F(OfficeOutcomeTest, WhatIsWrittenAndWhatIsKept) {
    struct Case {
        bool wantPdf;
        bool wantPictures;
        std::vector<std::string> output;
        std::size_t leftInTemp;
    };
    // Asking for neither output still exports and returns 0. That case must stay last, since only
    // the output folder is cleared between cases and its leftover PDF would raise the next count
    // for Temp.
    const Case cases[] = {
        {true, true, {"Quarterly report.final.pdf", "_001.jpg", "_002.jpg"}, 0},
        {true, false, {"Quarterly report.final.pdf"}, 0},
        {false, true, {"_001.jpg", "_002.jpg"}, 0},
        {false, false, {}, 1}, // the intermediate PDF stays in Temp
    };
    for (const auto& c : cases) {
        for (const auto& entry : fs::directory_iterator(out.path()))
            fs::remove(entry);
        EXPECT_EQ(Convert(c.wantPdf, c.wantPictures), 0);
        EXPECT_EQ(FileNames(out.path()), c.output) << c.wantPdf << c.wantPictures;
        EXPECT_EQ(FileNames(app.path() / "Temp").size(), c.leftInTemp)
            << c.wantPdf << c.wantPictures;
    }
}

TEST_F(OfficeOutcomeTest, IntermediatePdfIsNamedByTheTickCount) {
    EXPECT_EQ(Convert(false, false), 0);
    const auto names = FileNames(app.path() / "Temp");
    ASSERT_EQ(names.size(), 1u);
    // Eight digits and the four characters of ".pdf".
    EXPECT_EQ(names[0].size(), 12u);
    EXPECT_EQ(names[0].find_first_not_of("0123456789ABCDEF"), 8u);
    EXPECT_EQ(names[0].substr(8), ".pdf");
}

TEST_F(OfficeOutcomeTest, FailedExportIsReturnedAndNothingIsRasterised) {
    word.Fails(L"document", 0x66, DISP_E_EXCEPTION);
    // Covers both places Word can be told to write to: the output folder when the PDF is wanted,
    // Temp when it is not.
    for (bool wantPdf : {true, false}) {
        EXPECT_EQ(Convert(wantPdf, true), -1);
        EXPECT_TRUE(FileNames(out.path()).empty());
        EXPECT_TRUE(FileNames(app.path() / "Temp").empty());
    }
}

TEST_F(OfficeOutcomeTest, FailedRasterisingKeepsTheWantedPdfAndDeletesTheIntermediate) {
    // Overrides the reply from SetUp with a PDF that is cut short, so the export passes and the
    // pictures fail.
    word.OnCall(L"document", 0x66, [](const std::vector<const VARIANT*>& arguments) {
        WriteFile(platform::ToUtf8(arguments.at(0)->pvarVal->bstrVal), MakeTruncatedPdf(2));
    });
    // 2 stands for the failed rasterising, distinct from the -1 of a failed export; the PDF that
    // was asked for is kept all the same.
    EXPECT_EQ(Convert(true, true), 2);
    EXPECT_EQ(FileNames(out.path()), (std::vector<std::string>{"Quarterly report.final.pdf"}));
    // Cleared so that the next check sees only what the second run leaves.
    fs::remove(out.path() / "Quarterly report.final.pdf");
    EXPECT_EQ(Convert(false, true), 2);
    EXPECT_TRUE(FileNames(out.path()).empty());
    EXPECT_TRUE(FileNames(app.path() / "Temp").empty());
}

} // namespace
