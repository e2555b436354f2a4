// SPDX-License-Identifier: AGPL-3.0-or-later
#include "office/OfficeExporters.h"

#include "ComApartment.h"
#include "RecordingServer.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::wstring>;

// Runs ConvertExcelToPdf against a recording COM server and compares the entire log of calls, in
// order, with the expected one. The constants below are pieces of that log, which Join puts
// together for each case according to how far the conversion gets. Arguments are logged with type
// and value, so an I2 sent as I4 is a mismatch. An optional argument left out travels as an error
// value with this code, COM's way of marking it as not given.
const std::wstring kOmitted = L"ERROR:0x80020004";
const Lines kStart = {L"create", L"app put 0x157 [BOOL:0]", L"app put 0x22E [BOOL:0]",
                      L"app get 0x23C []"};
const Lines kOpen = {L"workbooks method 0x2AA [BSTR:/in/book.xlsx, " + kOmitted + L", I2:1, " +
                     kOmitted + L", " + kOmitted + L", " + kOmitted + L", " + kOmitted + L", " +
                     kOmitted + L", " + kOmitted + L", " + kOmitted + L", " + kOmitted + L", " +
                     kOmitted + L", " + kOmitted + L"]"};
const Lines kSaveAs = {L"workbook method 0x11C [BSTR:/out/book.pdf, I4:57, BSTR:, BSTR:, BOOL:0, "
                       L"BOOL:0, I4:0, " +
                       kOmitted + L", " + kOmitted + L", " + kOmitted + L", " + kOmitted + L"]"};
// Apart from kQuit because it is expected only where a workbook was opened.
const Lines kClose = {L"workbook method 0x115 [I2:0, I2:1, I2:0]", L"release workbook"};
// The collection is released before Quit is called, the application after it.
const Lines kQuit = {L"release workbooks", L"app method 0x12E []", L"release app"};

struct Case {
    const char* what;
    std::function<void(RecordingServer&)> arrange;
    int result;
    // The complete log; empty when Excel could not be created.
    Lines calls;
};

TEST(ExcelExporterTest, CallSequenceAndFailures) {
    ComApartment apartment;
    // A failing call is still logged, so "open throws" contains kOpen but not kClose. S_FALSE
    // stands for a call that succeeds yet hands back no object, which must count as a failure.
    // Once save-as has worked, a failing close or quit leaves the result at 0.
    const Case cases[] = {
        {"success", [](auto&) {}, 0, Join({kStart, kOpen, kSaveAs, kClose, kQuit})},
        {"no Excel", [](auto& s) { s.FailCreation(REGDB_E_CLASSNOTREG); }, kResultNotConverted, {}},
        {"alerts refused",
         [](auto& s) { s.Fails(L"app", 0x157, DISP_E_EXCEPTION); },
         kResultNotConverted,
         {L"create", L"app put 0x157 [BOOL:0]", L"app method 0x12E []", L"release app"}},
        {"no workbooks", [](auto& s) { s.Fails(L"app", 0x23C, S_FALSE); }, kResultNotConverted,
         Join({kStart, {L"app method 0x12E []", L"release app"}})},
        {"open throws", [](auto& s) { s.Fails(L"workbooks", 0x2AA, DISP_E_EXCEPTION); },
         kResultNotConverted, Join({kStart, kOpen, kQuit})},
        {"open returns nothing", [](auto& s) { s.Fails(L"workbooks", 0x2AA, S_FALSE); },
         kResultNotConverted, Join({kStart, kOpen, kQuit})},
        {"save-as throws", [](auto& s) { s.Fails(L"workbook", 0x11C, DISP_E_EXCEPTION); },
         kResultNotConverted, Join({kStart, kOpen, kSaveAs, kClose, kQuit})},
        {"close throws", [](auto& s) { s.Fails(L"workbook", 0x115, DISP_E_EXCEPTION); }, 0,
         Join({kStart, kOpen, kSaveAs, kClose, kQuit})},
        {"quit throws", [](auto& s) { s.Fails(L"app", 0x12E, RPC_E_DISCONNECTED); }, 0,
         Join({kStart, kOpen, kSaveAs, kClose, kQuit})},
    };
    for (const auto& c : cases) {
        // A fresh server for each case keeps logs and arranged failures apart.
        RecordingServer excel(L"Excel.Application");
        ServeExcelObjects(excel);
        c.arrange(excel);
        EXPECT_EQ(ConvertExcelToPdf(L"/in/book.xlsx", L"/out/book.pdf"), c.result) << c.what;
        EXPECT_EQ(excel.Log(), c.calls) << c.what;
        // Failure paths too must give back every reference.
        EXPECT_EQ(excel.LiveObjects(), 0) << c.what;
    }
}

} // namespace
