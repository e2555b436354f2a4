// SPDX-License-Identifier: AGPL-3.0-or-later
#include "office/OfficeExporters.h"

#include "ComApartment.h"
#include "RecordingServer.h"
#include "ScopedTempDir.h"
#include "TestPdf.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::wstring>;

// Runs ConvertWordToPdf against a recording COM server and checks result codes, call order and
// released objects. The fixture supplies an existing source file, the server and the expected log
// pieces; tests arrange a failure, call Export and compare the log.
class WordExporterTest : public ::testing::Test {
protected:
    // The source has to exist, since a missing one is turned down before Word is created.
    void SetUp() override {
        WriteFile((dir.path() / "report.docx").string(), "a document");
        ServeWordObjects(word);
    }
    void TearDown() override { EXPECT_EQ(word.LiveObjects(), 0) << "every object is released"; }

    // The temporary strings live until the call returns, so the pointers stay valid throughout it.
    int Export() { return ConvertWordToPdf(source().c_str(), pdf().c_str()); }
    std::wstring source() const { return dir.file("report.docx"); }
    std::wstring pdf() const { return dir.file("out.pdf"); }

    // A function, not a constant, because the path lies in this test's temporary folder. The &
    // marks arguments passed by reference.
    Lines Open() const {
        return {L"documents method 0xF [&BSTR:" + source() +
                L", &I2:0, &I2:1, &I2:0, &ERROR:0x80020004, &ERROR:0x80020004, &I2:1, "
                L"&ERROR:0x80020004, &ERROR:0x80020004, &ERROR:0x80020004, &ERROR:0x80020004, "
                L"&I2:0]"};
    }
    Lines SaveAs() const {
        return {L"document method 0x66 [&BSTR:" + pdf() +
                L", &I4:17, &BOOL:0, &BSTR:, &BOOL:-1, &BSTR:, &BOOL:0, &BOOL:0, &BOOL:0, "
                L"&BOOL:0, &BOOL:0]"};
    }

    // Declared before the server, so COM is still initialised while the server is destroyed.
    ComApartment apartment;
    ScopedTempDir dir;
    RecordingServer word{L"Word.Application"};
    const Lines start = {L"create", L"app put 0x5E [I4:0]", L"app put 0x17 [BOOL:0]",
                         L"app get 0x6 []"};
    // Holds no release of documents, as that depends on whether the collection was obtained.
    const Lines quit = {L"app method 0x451 [&I2:0, &I2:1, &I2:0]", L"release app"};
};

TEST_F(WordExporterTest, SuccessfulExportCallsEveryMemberInOrder) {
    EXPECT_EQ(Export(), 0);
    // The document is released without a close call of its own; Quit follows.
    EXPECT_EQ(word.Log(),
              Join({start, Open(), SaveAs(), {L"release document", L"release documents"}, quit}));
}

TEST_F(WordExporterTest, FailureAtEachStepStillQuitsWord) {
    struct Case {
        const char* what;
        std::function<void(RecordingServer&)> arrange;
        Lines calls;
    };
    // These lists stop short of the ending: quit is appended in the comparison below, which shows
    // that every failure still reaches it. With S_FALSE no object came back, so no release is
    // expected for it.
    const Case cases[] = {
        {"alerts refused",
         [](auto& s) { s.Fails(L"app", 0x5E, DISP_E_MEMBERNOTFOUND); },
         {L"create", L"app put 0x5E [I4:0]"}},
        {"no documents", [](auto& s) { s.Fails(L"app", 0x6, S_FALSE); }, start},
        {"open throws", [](auto& s) { s.Fails(L"documents", 0xF, DISP_E_EXCEPTION); },
         Join({start, Open(), {L"release documents"}})},
        {"open returns nothing", [](auto& s) { s.Fails(L"documents", 0xF, S_FALSE); },
         Join({start, Open(), {L"release documents"}})},
        {"save-as throws", [](auto& s) { s.Fails(L"document", 0x66, DISP_E_EXCEPTION); },
         Join({start, Open(), SaveAs(), {L"release document", L"release documents"}})},
    };
    for (const auto& c : cases) {
        // The fixture's server is still alive under the same name; the log check relies on Export
        // reaching this newer one.
        RecordingServer server{L"Word.Application"};
        ServeWordObjects(server);
        c.arrange(server);
        EXPECT_EQ(Export(), kResultNotConverted) << c.what;
        EXPECT_EQ(server.Log(), Join({c.calls, quit})) << c.what;
        EXPECT_EQ(server.LiveObjects(), 0) << c.what;
    }
}

// The PDF is already saved when Quit fails, so the result stays 0, and the application is released
// all the same.
TEST_F(WordExporterTest, FailedQuitAfterSaveAsKeepsSuccess) {
    word.Fails(L"app", 0x451, DISP_E_EXCEPTION);
    EXPECT_EQ(Export(), 0);
    EXPECT_EQ(word.Log().back(), L"release app");
}

TEST_F(WordExporterTest, WordThatCannotBeCreatedGivesMinusOne) {
    word.FailCreation(REGDB_E_CLASSNOTREG);
    EXPECT_EQ(Export(), kResultNotConverted);
    EXPECT_TRUE(word.Log().empty());
}

TEST_F(WordExporterTest, ArgumentChecksComeBeforeWord) {
    EXPECT_EQ(ConvertWordToPdf(nullptr, pdf().c_str()), kResultWordPathAbsent);
    EXPECT_EQ(ConvertWordToPdf(source().c_str(), nullptr), kResultWordPathAbsent);
    EXPECT_EQ(ConvertWordToPdf(nullptr, nullptr), kResultWordPathAbsent);
    EXPECT_EQ(ConvertWordToPdf(dir.file("missing.docx").c_str(), pdf().c_str()),
              kResultWordSourceMissing);
    // An empty path counts as a missing source, unlike a null one, which is an absent path.
    EXPECT_EQ(ConvertWordToPdf(L"", pdf().c_str()), kResultWordSourceMissing);
    // Has to be checked before the folder is converted, as that call does create Word.
    EXPECT_TRUE(word.Log().empty());
    // Anything that exists passes, a folder too: what Word makes of it is Word's business.
    EXPECT_EQ(ConvertWordToPdf(dir.folder().c_str(), pdf().c_str()), 0);
    EXPECT_EQ(word.Log().front(), L"create");
}

} // namespace
