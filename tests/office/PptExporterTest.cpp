// SPDX-License-Identifier: AGPL-3.0-or-later
#include "office/OfficeExporters.h"

#include "ComApartment.h"
#include "RecordingServer.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::wstring>;

// Runs ConvertPptToPdf against a recording COM server and compares its result, the full call log
// and the number of objects still alive. Each case arranges at most one failure, and the log
// pieces are joined to show where the sequence breaks off and which clean-up still follows.
// Whenever the application was created, Quit and its release end the log.
const Lines kStart = {L"create", L"app put 0x801 [I4:1]", L"app get 0x7D1 []"};
// The flags are logged as I4, with -1 for yes, so passing a BOOL would not match.
const Lines kOpen = {L"presentations method 0x7D5 [BSTR:/in/deck.pptx, I4:-1, I4:-1, I4:0]"};
const Lines kSaveAs = {L"presentation method 0x7F4 [BSTR:/out/deck.pdf, I4:32, I4:0]"};
// Close comes before the release, and both are expected even if save-as failed.
const Lines kClose = {L"presentation method 0x7F7 []", L"release presentation"};
const Lines kQuit = {L"release presentations", L"app method 0x7E5 []", L"release app"};

struct Case {
    const char* what;
    std::function<void(RecordingServer&)> arrange;
    int result;
    Lines calls;
};

TEST(PptExporterTest, CallSequenceAndFailures) {
    ComApartment apartment;
    // With no presentations object there is nothing to release before Quit, so that row spells out
    // its ending instead of using kQuit. A failure in close or quit comes after the PDF was saved
    // and does not change the result of 0.
    const Case cases[] = {
        {"success", [](auto&) {}, 0, Join({kStart, kOpen, kSaveAs, kClose, kQuit})},
        {"no PowerPoint",
         [](auto& s) { s.FailCreation(CO_E_SERVER_EXEC_FAILURE); },
         kResultNotConverted,
         {}},
        {"no presentations", [](auto& s) { s.Fails(L"app", 0x7D1, S_FALSE); }, kResultNotConverted,
         Join({kStart, {L"app method 0x7E5 []", L"release app"}})},
        {"open throws", [](auto& s) { s.Fails(L"presentations", 0x7D5, DISP_E_EXCEPTION); },
         kResultNotConverted, Join({kStart, kOpen, kQuit})},
        {"open returns nothing", [](auto& s) { s.Fails(L"presentations", 0x7D5, S_FALSE); },
         kResultNotConverted, Join({kStart, kOpen, kQuit})},
        {"save-as throws", [](auto& s) { s.Fails(L"presentation", 0x7F4, DISP_E_EXCEPTION); },
         kResultNotConverted, Join({kStart, kOpen, kSaveAs, kClose, kQuit})},
        {"close throws", [](auto& s) { s.Fails(L"presentation", 0x7F7, DISP_E_EXCEPTION); }, 0,
         Join({kStart, kOpen, kSaveAs, kClose, kQuit})},
        {"quit throws", [](auto& s) { s.Fails(L"app", 0x7E5, DISP_E_EXCEPTION); }, 0,
         Join({kStart, kOpen, kSaveAs, kClose, kQuit})},
    };
    for (const auto& c : cases) {
        // The server must be up and its objects served before the case arranges a failure on them.
        RecordingServer powerPoint(L"Powerpoint.Application");
        ServePowerPointObjects(powerPoint);
        c.arrange(powerPoint);
        EXPECT_EQ(ConvertPptToPdf(L"/in/deck.pptx", L"/out/deck.pdf"), c.result) << c.what;
        EXPECT_EQ(powerPoint.Log(), c.calls) << c.what;
        EXPECT_EQ(powerPoint.LiveObjects(), 0) << c.what;
    }
}

} // namespace
