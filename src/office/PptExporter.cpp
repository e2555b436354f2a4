// SPDX-License-Identifier: AGPL-3.0-or-later
#include "office/OfficeExporters.h"

#include "office/AutomationValues.h"
#include "platform/framework/OleDispatchDriver.h"

namespace {

// Members are called by number, with no name lookup, so each value must match PowerPoint's own
// type library.
constexpr DISPID kDispidDisplayAlerts = 0x801;
constexpr DISPID kDispidPresentations = 0x7D1;
constexpr DISPID kDispidOpen = 0x7D5;
constexpr DISPID kDispidSaveAs = 0x7F4;
constexpr DISPID kDispidClose = 0x7F7;
constexpr DISPID kDispidQuit = 0x7E5;

// PowerPoint turns alerts off with 1, Word with 0, so the two exporters cannot share this
// constant.
constexpr LONG kAlertsNone = 1;
// Office's three-state true is -1, like VARIANT_TRUE, but here it travels as a VT_I4.
constexpr LONG kTrue = -1;
constexpr LONG kFalse = 0;
constexpr LONG kFormatPdf = 32;

// Steps up to the save-as; a plain return leaves the result at kResultNotConverted and goes on to
// the cleanup.
void Export(COleDispatchDriver& app, COleDispatchDriver& presentations,
            COleDispatchDriver& presentation, const wchar_t* sourcePath, const wchar_t* pdfPath,
            int& result) {
    if (!app.CreateDispatch(L"Powerpoint.Application"))
        return;
    app.InvokeHelper(kDispidDisplayAlerts, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, VTS_I4,
                     kAlertsNone);

    LPDISPATCH pPresentations = nullptr;
    app.InvokeHelper(kDispidPresentations, DISPATCH_PROPERTYGET, VT_DISPATCH, &pPresentations,
                     nullptr);
    if (pPresentations == nullptr)
        return;
    // The driver takes over the reference that the property get returned; ReleaseDispatch gives it
    // back in the cleanup.
    presentations.AttachDispatch(pPresentations);

    LPDISPATCH pPresentation = nullptr;
    static constexpr BYTE openParams[] = VTS_BSTR VTS_I4 VTS_I4 VTS_I4;
    // After the path come ReadOnly, Untitled and WithWindow: the source opens read-only, as an
    // untitled copy and without a window. InvokeHelper reads its variable arguments by openParams,
    // so the types there must match them in number and order.
    presentations.InvokeHelper(kDispidOpen, DISPATCH_METHOD, VT_DISPATCH, &pPresentation,
                               openParams, sourcePath, kTrue, kTrue, kFalse);
    if (pPresentation == nullptr)
        return;
    presentation.AttachDispatch(pPresentation);

    static constexpr BYTE saveAsParams[] = VTS_BSTR VTS_I4 VTS_I4;
    presentation.InvokeHelper(kDispidSaveAs, DISPATCH_METHOD, VT_EMPTY, nullptr, saveAsParams,
                              pdfPath, kFormatPdf, kFalse);
    result = 0;
}

} // namespace

int ConvertPptToPdf(const wchar_t* sourcePath, const wchar_t* pdfPath) {
    int result = kResultNotConverted;
    // Declared outside the try, so that whatever Export attached before it returned or threw is
    // still reachable for the cleanup.
    COleDispatchDriver app;
    COleDispatchDriver presentations;
    COleDispatchDriver presentation;
    try {
        Export(app, presentations, presentation, sourcePath, pdfPath, result);
    } catch (...) {
        result = kResultNotConverted;
    }

    // Innermost object first. The application is released last because Quit is called through it,
    // and no step changes the result.
    RunCleanupStep([&] {
        presentation.InvokeHelper(kDispidClose, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
    });
    RunCleanupStep([&] { presentation.ReleaseDispatch(); });
    RunCleanupStep([&] { presentations.ReleaseDispatch(); });
    RunCleanupStep(
        [&] { app.InvokeHelper(kDispidQuit, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr); });
    RunCleanupStep([&] { app.ReleaseDispatch(); });
    return result;
}
