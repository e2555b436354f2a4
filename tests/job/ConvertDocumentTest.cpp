#include "job/ConvertDocument.h"

#include "ScopedTempDir.h"
#include "TestPdf.h"
#include "app/WorkingFolders.h"
#include "office/RecordingServer.h"
#include "platform/Com.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class ConvertDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(temp.path() / "Temp");
        fs::create_directories(out.path());
        g_strTempDir = temp.folder() + L"Temp/";
        WriteFile(in.path() / "book.pdf", MakeTestPdf(2));
        WriteFile(in.path() / "REPORT.DOCX", "not looked at");
    }
    void TearDown() override { EXPECT_EQ(platform::ComApartmentDepth(), 0); }

    static void WriteFile(const fs::path& path, const std::string& bytes) {
        ::WriteFile(path.string(), bytes);
    }
    int Convert(const std::wstring& source, const std::wstring& folder, bool pdf, bool pictures,
                int dpi) {
        return ConvertDocument(source.c_str(), folder.c_str(), pdf, pictures, dpi);
    }

    ScopedTempDir in, out, temp;
};

TEST_F(ConvertDocumentTest, ChecksInOrderAndWritesNothingOnFailure) {
    struct Case {
        std::wstring source;
        std::wstring folder;
        int dpi;
        int expected;
    };
    const std::wstring pdf = in.file("book.pdf");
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
        EXPECT_EQ(Convert(c.source, c.folder, true, true, c.dpi), c.expected)
            << fs::path(c.source) << " " << fs::path(c.folder) << " " << c.dpi;
    }
    EXPECT_TRUE(FileNames(out.path()).empty());
}

TEST_F(ConvertDocumentTest, DpiLimitsApplyEvenWithoutPictures) {
    // A PDF without pictures wanted passes every check and then gives -1.
    for (const auto& [dpi, expected] : {std::pair{1, -1}, {1024, -1}, {0, 102}, {1025, 102}})
        EXPECT_EQ(Convert(in.file("book.pdf"), out.folder(), true, false, dpi), expected) << dpi;
}

TEST_F(ConvertDocumentTest, UnrecognisedKindWritesNothing) {
    EXPECT_EQ(Convert(in.file("REPORT.DOCX"), out.folder(), true, true, 150), -1);
    EXPECT_TRUE(FileNames(out.path()).empty());
    EXPECT_TRUE(FileNames(temp.path() / "Temp").empty());
}

TEST_F(ConvertDocumentTest, FailedExportLeavesNoFilesAndIsReturned) {
    // No office application can be started: each exporter fails and nothing remains anywhere.
    RecordingServer word(L"Word.Application"), excel(L"Excel.Application"),
        powerPoint(L"Powerpoint.Application");
    for (RecordingServer* server : {&word, &excel, &powerPoint})
        server->FailCreation(CO_E_SERVER_EXEC_FAILURE);
    WriteFile(in.path() / "a.docx", "x");
    WriteFile(in.path() / "a.xlsx", "x");
    WriteFile(in.path() / "a.pptx", "x");
    for (const char* name : {"a.docx", "a.xlsx", "a.pptx"}) {
        for (bool pdf : {false, true})
            EXPECT_EQ(Convert(in.file(name), out.folder(), pdf, true, 150), -1) << name;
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
    const Case cases[] = {
        {true, true, 0, {"_001.jpg", "_002.jpg"}},
        {false, true, 0, {"_001.jpg", "_002.jpg"}},
        {true, false, -1, {}},
        {false, false, -1, {}},
    };
    for (const auto& c : cases) {
        ScopedTempDir target;
        EXPECT_EQ(Convert(in.file("book.pdf"), Wide(target.path()), c.wantPdf, c.wantPictures, 20),
                  c.expected);
        EXPECT_EQ(FileNames(target.path()), c.files) << c.wantPdf << c.wantPictures;
    }
    EXPECT_EQ(FileNames(in.path()), (std::vector<std::string>{"REPORT.DOCX", "book.pdf"}));
}

TEST_F(ConvertDocumentTest, FolderWithAndWithoutSeparatorGiveTheSamePictures) {
    EXPECT_EQ(Convert(in.file("book.pdf"), Wide(out.path()), false, true, 10), 0);
    EXPECT_EQ(Convert(in.file("book.pdf"), out.folder(), false, true, 10), 0);
    EXPECT_EQ(FileNames(out.path()), (std::vector<std::string>{"_001.jpg", "_002.jpg"}));
    EXPECT_FALSE(fs::exists(out.path().string() + "_001.jpg"));
}

TEST_F(ConvertDocumentTest, SourceThatIsAFolderIsJudgedByItsExtension) {
    fs::create_directories(in.path() / "folder.pdf");
    EXPECT_EQ(Convert(in.file("folder.pdf"), out.folder(), false, true, 10), 2);
    fs::create_directories(in.path() / "folder.txt");
    EXPECT_EQ(Convert(in.file("folder.txt"), out.folder(), false, true, 10), -1);
}

} // namespace
