// SPDX-License-Identifier: AGPL-3.0-or-later
#include "office/OfficeExporters.h"

#include "office/AutomationValues.h"
#include "platform/framework/OleDispatchDriver.h"
#include "platform/kernel/Shlwapi.h"

namespace {

constexpr DISPID kDispidDisplayAlerts = 0x5E;
constexpr DISPID kDispidVisible = 0x17;
constexpr DISPID kDispidDocuments = 0x6;
constexpr DISPID kDispidOpen = 0xF;
constexpr DISPID kDispidSaveAs = 0x66;
constexpr DISPID kDispidQuit = 0x451;

constexpr LONG kAlertsNone = 0;
constexpr LONG kFormatPdf = 17;

// Steps up to the save-as; a plain return leaves the result at kResultNotConverted and goes on to
// the cleanup.
void Export(COleDispatchDriver& app, COleDispatchDriver& documents, COleDispatchDriver& document,
            SharedAutomationValues& shared, const wchar_t* sourcePath, const wchar_t* pdfPath,
            int& result) {
    if (!app.CreateDispatch(L"Word.Application"))
        return;
    // Alerts go off and the window is hidden before a document is opened, since a dialog would
    // hold up an unattended run.
    app.InvokeHelper(kDispidDisplayAlerts, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, VTS_I4,
                     kAlertsNone);
    app.InvokeHelper(kDispidVisible, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, VTS_BOOL, FALSE);

    LPDISPATCH pDocuments = nullptr;
    app.InvokeHelper(kDispidDocuments, DISPATCH_PROPERTYGET, VT_DISPATCH, &pDocuments, nullptr);
    if (pDocuments == nullptr)
        return;
    documents.AttachDispatch(pDocuments);

    LPDISPATCH pDocument = nullptr;
    {
        // The inner block frees the file name's string as soon as Open has returned; pDocument is
        // declared outside because it is needed afterwards.
        COleVariant vFileName(sourcePath);
        COleVariant* vTrue = &shared.vTrue;
        COleVariant* vFalse = &shared.vFalse;
        COleVariant* vOpt = &shared.vOpt;
        static constexpr BYTE openParams[] =
            VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT
                VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT;
        // Word takes these by position: FileName, ConfirmConversions, ReadOnly, AddToRecentFiles,
        // two passwords, Revert, two write passwords, Format, Encoding, Visible. The source is
        // thus opened read-only, without a conversion prompt and unseen, and vOpt fills the places
        // that are not chosen here. The twelve arguments must stay in step with the twelve entries
        // of openParams.
        documents.InvokeHelper(kDispidOpen, DISPATCH_METHOD, VT_DISPATCH, &pDocument, openParams,
                               &vFileName, vFalse, vTrue, vFalse, vOpt, vOpt, vTrue, vOpt, vOpt,
                               vOpt, vOpt, vFalse);
    }
    if (pDocument == nullptr)
        return;
    document.AttachDispatch(pDocument);

    // SaveAs receives pointers to variants, so each argument needs a named variant that lives
    // until the call returns.
    COleVariant vPdfPath(pdfPath);
    COleVariant vFormat(kFormatPdf);
    // SHORT with VT_BOOL selects the constructor that normalises flags: 0 becomes VARIANT_FALSE,
    // and the 1 given to vAddToRecentFiles below becomes VARIANT_TRUE, which is -1.
    COleVariant vLockComments(SHORT{0}, VT_BOOL);
    COleVariant vPassword(L"");
    COleVariant vAddToRecentFiles(SHORT{1}, VT_BOOL);
    COleVariant vWritePassword(L"");
    COleVariant vReadOnlyRecommended(SHORT{0}, VT_BOOL);
    COleVariant vEmbedTrueTypeFonts(SHORT{0}, VT_BOOL);
    COleVariant vSaveNativePictureFormat(SHORT{0}, VT_BOOL);
    COleVariant vSaveFormsData(SHORT{0}, VT_BOOL);
    COleVariant vSaveAsAOCELetter(SHORT{0}, VT_BOOL);
    static constexpr BYTE saveAsParams[] = VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT
        VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT;
    document.InvokeHelper(kDispidSaveAs, DISPATCH_METHOD, VT_EMPTY, nullptr, saveAsParams,
                          &vPdfPath, &vFormat, &vLockComments, &vPassword, &vAddToRecentFiles,
                          &vWritePassword, &vReadOnlyRecommended, &vEmbedTrueTypeFonts,
                          &vSaveNativePictureFormat, &vSaveFormsData, &vSaveAsAOCELetter);
    // Set after the last call, so a step that returns early or throws cannot report success.
    result = 0;
}

} // namespace

int ConvertWordToPdf(const wchar_t* sourcePath, const wchar_t* pdfPath) {
    // Both checks come before any object is created, so these returns have nothing to clean up. An
    // existing folder passes the second one too.
    if (sourcePath == nullptr || pdfPath == nullptr)
        return kResultWordPathAbsent;
    if (!PathFileExistsW(sourcePath))
        return kResultWordSourceMissing;

    // Owned here rather than in Export because the quit step passes its values as well, even after
    // Export has thrown.
    SharedAutomationValues shared;
    int result = kResultNotConverted;
    COleDispatchDriver app;
    COleDispatchDriver documents;
    COleDispatchDriver document;
    try {
        Export(app, documents, document, shared, sourcePath, pdfPath, result);
    } catch (...) {
        // The exception stops here, so the application is still told to quit and the caller sees a
        // plain failure code.
        result = kResultNotConverted;
    }

    // The document is not closed on its own: quitting without saving discards it.
    RunCleanupStep([&] { document.ReleaseDispatch(); });
    RunCleanupStep([&] { documents.ReleaseDispatch(); });
    RunCleanupStep([&] {
        static constexpr BYTE quitParams[] = VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT;
        // The first argument is SaveChanges: false makes Word drop the open document without
        // asking. The variants are passed by pointer, so shared has to outlive this step.
        app.InvokeHelper(kDispidQuit, DISPATCH_METHOD, VT_EMPTY, nullptr, quitParams,
                         &shared.vFalse, &shared.vTrue, &shared.vFalse);
    });
    RunCleanupStep([&] { app.ReleaseDispatch(); });
    return result;
}
