// SPDX-License-Identifier: AGPL-3.0-or-later
// The job's checks and outcomes, with the real rasteriser. Office documents are exported by a
// recorded Word server that writes a real PDF at save-as.
#include "job/ConvertDocument.h"

#include "RecordingServer.h"
#include "ScopedTempDir.h"
#include "TestPdf.h"
#include "app/WorkingFolders.h"
#include "office/OfficeExporters.h"
#include "platform/com/Com.h"
#include "platform/kernel/Utf8.h"
#include "raster/ConvertPdfToJpeg.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Calls ConvertDocument directly and compares its result with the files left in the output and
// Temp folders. SetUp points g_strTempDir at a folder of the test's own and has the fake Word
// write a two-page PDF to whatever path its save-as receives. A PDF source goes to the rasteriser
// without Word, while an Office document is exported first. Tests replace Word's reply or make it
// fail to reach the other outcomes, and TearDown checks after each one that no COM apartment is
// left open.
class ConvertDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(temp.path() / "Temp");
        fs::create_directories(out.path());
        g_strTempDir = temp.folder() + L"Temp/";
        WriteFile(in.path() / "book.pdf", MakeTestPdf(2));
        WriteFile(in.path() / "REPORT.DOCX", "not looked at");
        WriteFile(in.path() / "Quarterly report.final.docx", "a document");
        ServeWordObjects(word);
        WordSavesAs(MakeTestPdf(2));
    }
    void TearDown() override { EXPECT_EQ(platform::ComApartmentDepth(), 0); }

    // The leading :: is needed because this member hides the global function of the same name.
    static void WriteFile(const fs::path& path, const std::string& bytes) {
        ::WriteFile(path.string(), bytes);
    }
    int Convert(const std::wstring& source, const std::wstring& folder, bool pdf, bool pictures,
                int dpi) {
        return ConvertDocument(source.c_str(), folder.c_str(), pdf, pictures, dpi);
    }
    int ConvertReport(bool wantPdf, bool wantPictures) {
        return Convert(in.file("Quarterly report.final.docx"), out.folder(), wantPdf, wantPictures,
                       10);
    }
    // What Word writes at the path its save-as is given.
    void WordSavesAs(const std::string& bytes) {
        // The bytes are captured by value because the callback runs later, after this call has
        // returned. The path arrives by reference: the argument points to a second VARIANT, which
        // holds the string.
        word.OnCall(L"document", 0x66, [bytes](const std::vector<const VARIANT*>& arguments) {
            ::WriteFile(platform::ToUtf8(arguments.at(0)->pvarVal->bstrVal), bytes);
        });
    }

    ScopedTempDir in, out, temp;
    RecordingServer word{L"Word.Application"};
};

TEST_F(ConvertDocumentTest, ChecksInOrderAndWritesNothingOnFailure) {
    struct Case {
        std::wstring source;
        std::wstring folder;
        int dpi;
        int expected;
    };
    const std::wstring pdf = in.file("book.pdf");
    // Cases with several faults show the order of the checks: source, then folder, then DPI. The
    // first case is wrong in all three and reports only the source. An existing file given as the
    // folder counts as a missing folder, and 1025 is one above the highest DPI accepted.
    const Case cases[] = {
        {in.file("missing.pdf"), L"/no/such/folder", 0, kResultSourceMissing},
        {L"", out.folder(), 300, kResultSourceMissing},
        {pdf, L"", 300, kResultOutputFolderMissing},
        {pdf, pdf, 300, kResultOutputFolderMissing},
        {pdf, out.file("missing"), 0, kResultOutputFolderMissing},
        {pdf, out.folder(), 0, kResultDpiOutOfRange},
        {pdf, out.folder(), 1025, kResultDpiOutOfRange},
        {pdf, out.folder(), -5, kResultDpiOutOfRange},
        {pdf, out.folder(), -2147483647 - 1, kResultDpiOutOfRange},
    };
    for (const auto& c : cases) {
        // Wide strings cannot be written to this narrow stream, so they are printed as paths.
        EXPECT_EQ(Convert(c.source, c.folder, true, true, c.dpi), c.expected)
            << fs::path(c.source) << " " << fs::path(c.folder) << " " << c.dpi;
    }
    EXPECT_TRUE(FileNames(out.path()).empty());
}

TEST_F(ConvertDocumentTest, DpiLimitsApplyEvenWithoutPictures) {
    // A PDF without pictures wanted passes every check and then is not converted.
    for (const auto& [dpi, expected] : {std::pair{1, kResultNotConverted},
                                        {1024, kResultNotConverted},
                                        {0, kResultDpiOutOfRange},
                                        {1025, kResultDpiOutOfRange}})
        EXPECT_EQ(Convert(in.file("book.pdf"), out.folder(), true, false, dpi), expected) << dpi;
}

TEST_F(ConvertDocumentTest, UnrecognisedKindWritesNothing) {
    // The extension is matched with its case: ".docx" is exported in other tests, while ".DOCX" is
    // not recognised and neither folder gets a file.
    EXPECT_EQ(Convert(in.file("REPORT.DOCX"), out.folder(), true, true, 150), kResultNotConverted);
    EXPECT_TRUE(FileNames(out.path()).empty());
    EXPECT_TRUE(FileNames(temp.path() / "Temp").empty());
}

TEST_F(ConvertDocumentTest, FailedExportLeavesNoFilesAndIsReturned) {
    // No office application can be started: each exporter fails and nothing remains anywhere.
    RecordingServer excel(L"Excel.Application"), powerPoint(L"Powerpoint.Application");
    for (RecordingServer* server : {&word, &excel, &powerPoint})
        server->FailCreation(CO_E_SERVER_EXEC_FAILURE);
    WriteFile(in.path() / "a.docx", "x");
    WriteFile(in.path() / "a.xlsx", "x");
    WriteFile(in.path() / "a.pptx", "x");
    for (const char* name : {"a.docx", "a.xlsx", "a.pptx"}) {
        // The flag decides where the exporter is to write, the output folder or Temp, so both
        // values are needed to show that neither keeps a file.
        for (bool pdf : {false, true})
            EXPECT_EQ(Convert(in.file(name), out.folder(), pdf, true, 150), kResultNotConverted)
                << name;
    }
    EXPECT_TRUE(FileNames(out.path()).empty());
    EXPECT_TRUE(FileNames(temp.path() / "Temp").empty());
}

TEST_F(ConvertDocumentTest, PdfSourceOutcomes) {
    struct Case {
        bool wantPdf;
        bool wantPictures;
        int expected;
        std::vector<std::string> files;
    };
    // For a PDF source only the picture flag matters. Asking for the PDF alone is reported as not
    // converted, and the source is not copied to the output folder.
    const Case cases[] = {
        {true, true, 0, {"_001.jpg", "_002.jpg"}},
        {false, true, 0, {"_001.jpg", "_002.jpg"}},
        {true, false, kResultNotConverted, {}},
        {false, false, kResultNotConverted, {}},
    };
    for (const auto& c : cases) {
        // A new folder for each case keeps one case's pictures out of the next one's list.
        ScopedTempDir target;
        EXPECT_EQ(Convert(in.file("book.pdf"), Wide(target.path()), c.wantPdf, c.wantPictures, 20),
                  c.expected);
        EXPECT_EQ(FileNames(target.path()), c.files) << c.wantPdf << c.wantPictures;
    }
    // The source folder must end as it began, with nothing added or removed.
    EXPECT_EQ(FileNames(in.path()),
              (std::vector<std::string>{"Quarterly report.final.docx", "REPORT.DOCX", "book.pdf"}));
}

TEST_F(ConvertDocumentTest, FolderWithAndWithoutSeparatorGiveTheSamePictures) {
    EXPECT_EQ(Convert(in.file("book.pdf"), Wide(out.path()), false, true, 10), 0);
    EXPECT_EQ(Convert(in.file("book.pdf"), out.folder(), false, true, 10), 0);
    EXPECT_EQ(FileNames(out.path()), (std::vector<std::string>{"_001.jpg", "_002.jpg"}));
    // Without the added separator the name would be joined to the folder's own: "/tmp/x" would
    // give "/tmp/x_001.jpg", beside the folder and not in it.
    EXPECT_FALSE(fs::exists(out.path().string() + "_001.jpg"));
}

TEST_F(ConvertDocumentTest, SourceThatIsAFolderIsJudgedByItsExtension) {
    // A folder passes the source check because it exists. Its ".pdf" ending then sends it to the
    // rasteriser, which fails on it, while ".txt" below is turned away as an unknown kind.
    fs::create_directories(in.path() / "folder.pdf");
    EXPECT_EQ(Convert(in.file("folder.pdf"), out.folder(), false, true, 10),
              kResultGhostscriptFailed);
    fs::create_directories(in.path() / "folder.txt");
    EXPECT_EQ(Convert(in.file("folder.txt"), out.folder(), false, true, 10), kResultNotConverted);
}

TEST_F(ConvertDocumentTest, WhatIsWrittenAndKeptForAnOfficeDocument) {
    struct Case {
        bool wantPdf;
        bool wantPictures;
        std::vector<std::string> output;
        std::size_t leftInTemp;
    };
    // The kept PDF takes the source's name with only the last extension replaced, so ".final"
    // stays. The case with neither output has to come last: Temp is not emptied between cases, and
    // the PDF it leaves there would be counted in the next one.
    const Case cases[] = {
        {true, true, {"Quarterly report.final.pdf", "_001.jpg", "_002.jpg"}, 0},
        {true, false, {"Quarterly report.final.pdf"}, 0},
        {false, true, {"_001.jpg", "_002.jpg"}, 0},
        {false, false, {}, 1}, // the intermediate PDF stays in Temp
    };
    for (const auto& c : cases) {
        for (const auto& entry : fs::directory_iterator(out.path()))
            fs::remove(entry);
        EXPECT_EQ(ConvertReport(c.wantPdf, c.wantPictures), 0);
        EXPECT_EQ(FileNames(out.path()), c.output) << c.wantPdf << c.wantPictures;
        EXPECT_EQ(FileNames(temp.path() / "Temp").size(), c.leftInTemp)
            << c.wantPdf << c.wantPictures;
    }
}

TEST_F(ConvertDocumentTest, IntermediatePdfIsNamedByTheTickCount) {
    // With neither output wanted the intermediate PDF is left in Temp, the one outcome that lets
    // its name be read.
    EXPECT_EQ(ConvertReport(false, false), 0);
    const auto names = FileNames(temp.path() / "Temp");
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].size(), 12u);
    // Position 8 is the dot, so the eight characters before it are all upper-case hex digits, as
    // in "0037A1F2.pdf".
    EXPECT_EQ(names[0].find_first_not_of("0123456789ABCDEF"), 8u);
    EXPECT_EQ(names[0].substr(8), ".pdf");
}

TEST_F(ConvertDocumentTest, FailedOfficeExportIsReturnedAndNothingIsRasterised) {
    word.Fails(L"document", 0x66, DISP_E_EXCEPTION);
    // With the PDF wanted Word is to write to the output folder, otherwise to Temp; a failed
    // export must leave both empty.
    for (bool wantPdf : {true, false}) {
        EXPECT_EQ(ConvertReport(wantPdf, true), kResultNotConverted);
        EXPECT_TRUE(FileNames(out.path()).empty());
        EXPECT_TRUE(FileNames(temp.path() / "Temp").empty());
    }
}

TEST_F(ConvertDocumentTest, FailedRasterisingKeepsTheWantedPdfAndDeletesTheIntermediate) {
    // Replaces the reply from SetUp. The export now succeeds but yields a damaged PDF, so the
    // failure comes only at the rasteriser.
    WordSavesAs(MakeTruncatedPdf(2));
    EXPECT_EQ(ConvertReport(true, true), kResultGhostscriptFailed);
    EXPECT_EQ(FileNames(out.path()), (std::vector<std::string>{"Quarterly report.final.pdf"}));
    // Removed so that the second run's check for an empty output folder does not find the first
    // run's PDF.
    fs::remove(out.path() / "Quarterly report.final.pdf");
    EXPECT_EQ(ConvertReport(false, true), kResultGhostscriptFailed);
    EXPECT_TRUE(FileNames(out.path()).empty());
    EXPECT_TRUE(FileNames(temp.path() / "Temp").empty());
}

} // namespace
