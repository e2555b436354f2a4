// SPDX-License-Identifier: AGPL-3.0-or-later
#include "office/OfficeExporters.h"

#include "office/AutomationValues.h"
#include "platform/framework/OleDispatchDriver.h"

namespace {

// Drives Excel through Automation, calling its members by numeric dispatch identifiers, to open a
// workbook and save it as a PDF. ConvertExcelToPdf owns the three dispatch drivers and lends them
// to Export, which fills them one after another. Wherever Export stops, the owner still holds what
// was reached and takes it down from the workbook back to the application.
constexpr DISPID kDispidDisplayAlerts = 0x157;
constexpr DISPID kDispidVisible = 0x22E;
constexpr DISPID kDispidWorkbooks = 0x23C;
constexpr DISPID kDispidOpen = 0x2AA;
constexpr DISPID kDispidSaveAs = 0x11C;
constexpr DISPID kDispidClose = 0x115;
constexpr DISPID kDispidQuit = 0x12E;

constexpr LONG kFormatPdf = 57;

// Steps up to the save-as; a plain return leaves the result at kResultNotConverted and goes on to
// the cleanup.
void Export(COleDispatchDriver& app, COleDispatchDriver& workbooks, COleDispatchDriver& workbook,
            SharedAutomationValues& shared, const wchar_t* sourcePath, const wchar_t* pdfPath,
            int& result) {
    if (!app.CreateDispatch(L"Excel.Application"))
        return;
    // Alerts go off before anything is opened, as a prompt would wait for an answer that nobody
    // gives in an unattended run.
    app.InvokeHelper(kDispidDisplayAlerts, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, VTS_BOOL,
                     FALSE);
    app.InvokeHelper(kDispidVisible, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, VTS_BOOL, FALSE);

    LPDISPATCH pWorkbooks = nullptr;
    app.InvokeHelper(kDispidWorkbooks, DISPATCH_PROPERTYGET, VT_DISPATCH, &pWorkbooks, nullptr);
    if (pWorkbooks == nullptr)
        return;
    // The driver takes over the reference, which ReleaseDispatch gives back during cleanup.
    workbooks.AttachDispatch(pWorkbooks);

    LPDISPATCH pWorkbook = nullptr;
    COleVariant* vOpt = &shared.vOpt;
    // One entry for each argument, 13 in all, in the same order as in the call. The arguments are
    // variadic, so the compiler does not check a mismatch. The true value in third place asks
    // Excel to open the workbook read-only.
    static constexpr BYTE openParams[] =
        VTS_BSTR VTS_VARIANT VTS_VARIANT VTS_VARIANT VTS_VARIANT VTS_VARIANT VTS_VARIANT VTS_VARIANT
            VTS_VARIANT VTS_VARIANT VTS_VARIANT VTS_VARIANT VTS_VARIANT;
    workbooks.InvokeHelper(kDispidOpen, DISPATCH_METHOD, VT_DISPATCH, &pWorkbook, openParams,
                           sourcePath, vOpt, &shared.vTrue, vOpt, vOpt, vOpt, vOpt, vOpt, vOpt,
                           vOpt, vOpt, vOpt, vOpt);
    if (pWorkbook == nullptr)
        return;
    workbook.AttachDispatch(pWorkbook);

    COleVariant vPdfPath(pdfPath);
    COleVariant vFormat(kFormatPdf);
    COleVariant vPassword(L"");
    COleVariant vWriteResPassword(L"");
    COleVariant vReadOnlyRecommended(SHORT{0}, VT_BOOL);
    COleVariant vCreateBackup(SHORT{0}, VT_BOOL);
    constexpr LONG kAccessMode = 0;
    // Eleven entries for eleven arguments. The seventh is a plain 32-bit integer passed by value,
    // while the others are pointers to variants.
    static constexpr BYTE saveAsParams[] = VTS_VARIANT VTS_VARIANT VTS_VARIANT VTS_VARIANT
        VTS_VARIANT VTS_VARIANT VTS_I4 VTS_VARIANT VTS_VARIANT VTS_VARIANT VTS_VARIANT;
    workbook.InvokeHelper(kDispidSaveAs, DISPATCH_METHOD, VT_EMPTY, nullptr, saveAsParams,
                          &vPdfPath, &vFormat, &vPassword, &vWriteResPassword,
                          &vReadOnlyRecommended, &vCreateBackup, kAccessMode, vOpt, vOpt, vOpt,
                          vOpt);
    // Reached only when the save has returned without throwing, so 0 is never reported for an
    // export that stopped earlier.
    result = 0;
}

} // namespace

int ConvertExcelToPdf(const wchar_t* sourcePath, const wchar_t* pdfPath) {
    SharedAutomationValues shared;
    int result = kResultNotConverted;
    COleDispatchDriver app;
    COleDispatchDriver workbooks;
    COleDispatchDriver workbook;
    try {
        Export(app, workbooks, workbook, shared, sourcePath, pdfPath, result);
    } catch (...) {
        result = kResultNotConverted;
    }

    // Cleanup runs after success and failure alike. Each step is guarded on its own, so a close
    // that fails, perhaps because no workbook was opened, does not keep Excel from being told to
    // quit.
    RunCleanupStep([&] {
        // The workbook is closed without saving; the 1 in the file-name position is not a path.
        static constexpr BYTE closeParams[] = VTS_VARIANT VTS_VARIANT VTS_VARIANT;
        workbook.InvokeHelper(kDispidClose, DISPATCH_METHOD, VT_EMPTY, nullptr, closeParams,
                              &shared.vFalse, &shared.vTrue, &shared.vFalse);
    });
    RunCleanupStep([&] { workbook.ReleaseDispatch(); });
    RunCleanupStep([&] { workbooks.ReleaseDispatch(); });
    // Quit needs the application's dispatch pointer, so it comes before that driver is released.
    RunCleanupStep(
        [&] { app.InvokeHelper(kDispidQuit, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr); });
    RunCleanupStep([&] { app.ReleaseDispatch(); });
    return result;
}
