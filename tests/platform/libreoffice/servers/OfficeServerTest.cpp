// SPDX-License-Identifier: AGPL-3.0-or-later
// The office servers themselves, driven through the automation runtime as the exporters drive
// them, on real LibreOffice.
#include "ComApartment.h"
#include "RunProgram.h"
#include "ScopedTempDir.h"
#include "platform/com/OleVariant.h"
#include "platform/framework/OleDispatchDriver.h"
#include "platform/libreoffice/OfficeProgram.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Drives the Word and Excel servers by numeric dispatch ids through COleDispatchDriver and checks
// the status of each failing call, one PDF export and the end of the LibreOffice behind them.
// StatusOf folds the driver's two exception types into one HRESULT that a test can compare.
// Processes are recognised by a command-line mark holding this test's own pid, so another run's
// LibreOffice is not counted. A server needs a moment to end, so the tests poll until that count
// is zero.
std::vector<pid_t> OurOfficeProcesses() {
    return ProcessesWithCommandLine("name=pagecast-" + std::to_string(::getpid()) + "-");
}

// A LibreOffice that has agreed to end may still be writing its profile for a moment.
bool OurOfficeProcessesEnd() {
    return WaitFor([] { return OurOfficeProcesses().empty(); }, std::chrono::seconds(30));
}

// COleException brings its own code in m_sc, while a COleDispatchException is reported as
// DISP_E_EXCEPTION whatever it says. An exception of another type passes through and fails the
// test.
HRESULT StatusOf(const std::function<void()>& call) {
    try {
        call();
        return S_OK;
    } catch (const COleException& e) {
        return e.m_sc;
    } catch (const COleDispatchException&) {
        return DISP_E_EXCEPTION;
    }
}

// Every test runs in an apartment, as every job does.
class OfficeServerTest : public ::testing::Test {
    // A fixture member outlives the locals of the test body, so the drivers there let go of their
    // objects while the apartment still stands.
    ComApartment apartment;
};

TEST_F(OfficeServerTest, WordAnswersAsWordAndEndsWithItsApplicationObject) {
    ScopedTempDir dir;
    fs::copy_file(fs::path(PAGECAST_FIXTURES) / "report.docx", dir.path() / "report.docx");
    {
        COleDispatchDriver word;
        ASSERT_TRUE(OurOfficeProcessesEnd()) << "an earlier test's LibreOffice has ended";
        ASSERT_TRUE(word.CreateDispatch(L"word.APPLICATION"));
        // Exact because the wait above saw no such process: the one counted here was started by
        // CreateDispatch.
        EXPECT_EQ(OurOfficeProcesses().size(), 1u);

        EXPECT_EQ(StatusOf([&] {
                      word.InvokeHelper(0x9999, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
                  }),
                  DISP_E_MEMBERNOTFOUND);
        EXPECT_EQ(StatusOf([&] {
                      word.InvokeHelper(0x17, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, VTS_BSTR,
                                        L"no");
                  }),
                  DISP_E_TYPEMISMATCH);

        LPDISPATCH pDocuments = nullptr;
        word.InvokeHelper(0x6, DISPATCH_PROPERTYGET, VT_DISPATCH, &pDocuments, nullptr);
        COleDispatchDriver documents;
        documents.AttachDispatch(pDocuments);
        // The same id 0xF that opens a document from a string below is given an integer here, and
        // the call fails before a file comes into it.
        EXPECT_EQ(StatusOf([&] {
                      documents.InvokeHelper(0xF, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_I4, 1);
                  }),
                  DISP_E_TYPEMISMATCH);
        EXPECT_EQ(StatusOf([&] {
                      LPDISPATCH none = nullptr;
                      const std::wstring missing = dir.file("missing.docx");
                      documents.InvokeHelper(0xF, DISPATCH_METHOD, VT_DISPATCH, &none, VTS_BSTR,
                                             missing.c_str());
                  }),
                  DISP_E_EXCEPTION);

        LPDISPATCH pDocument = nullptr;
        const std::wstring source = dir.file("report.docx");
        documents.InvokeHelper(0xF, DISPATCH_METHOD, VT_DISPATCH, &pDocument, VTS_BSTR,
                               source.c_str());
        COleDispatchDriver document;
        document.AttachDispatch(pDocument);
        const std::wstring pdf = dir.file("report.pdf");
        // The two exports differ in the last argument alone: 16 is refused with an exception, 17
        // writes the PDF.
        EXPECT_EQ(StatusOf([&] {
                      document.InvokeHelper(0x66, DISPATCH_METHOD, VT_EMPTY, nullptr,
                                            VTS_BSTR VTS_I4, pdf.c_str(), 16);
                  }),
                  DISP_E_EXCEPTION)
            << "only the PDF format is offered";
        document.InvokeHelper(0x66, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_BSTR VTS_I4,
                              pdf.c_str(), 17);
        EXPECT_GT(fs::file_size(dir.path() / "report.pdf"), 1000u);
        // Released without quitting: the application object ends LibreOffice all the same.
    }
    // Has to stand after the inner block, whose end destroys document, documents and word, in that
    // order.
    EXPECT_TRUE(OurOfficeProcessesEnd());
}

TEST_F(OfficeServerTest, CallsAfterQuitFailAsToAServerThatHasGone) {
    COleDispatchDriver excel;
    ASSERT_TRUE(excel.CreateDispatch(L"Excel.Application"));
    excel.InvokeHelper(0x12E, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
    EXPECT_TRUE(OurOfficeProcessesEnd()) << "quit ends LibreOffice";
    // The driver still holds its object although the process is gone, so the call must come back
    // with a code of its own rather than hang or succeed.
    EXPECT_EQ(StatusOf([&] {
                  LPDISPATCH none = nullptr;
                  excel.InvokeHelper(0x23C, DISPATCH_PROPERTYGET, VT_DISPATCH, &none, nullptr);
              }),
              RPC_E_DISCONNECTED);
}

} // namespace
