// SPDX-License-Identifier: AGPL-3.0-or-later
#include "app/PagecastApp.h"

#include "app/DecimalArgument.h"
#include "app/WorkingFolders.h"
#include "job/ConvertDocument.h"
#include "job/ResultMeaning.h"
#include "platform/kernel/CommandLine.h"
#include "platform/kernel/MitigationPolicy.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/Trace.h"
#include "platform/user/CommCtrl.h"
#include "platform/user/Gdiplus.h"
#include "ui/PagecastDlg.h"

#include <cwchar>
#include <string>

// Starts the program in one of two modes. InitInstance prepares the common controls, the framework
// and GDI+, then splits the command line. With enough arguments it runs one conversion and ends
// the process with the result code; otherwise it shows the dialog until the user closes it. The
// dialog object is constructed before that choice, so its constructor runs in both modes.
BEGIN_MESSAGE_MAP(CPagecastApp, CWinApp)
ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

CPagecastApp::CPagecastApp() {
    m_dwRestartManagerSupportFlags = AFX_RESTART_MANAGER_SUPPORT_RESTART;
}

CPagecastApp theApp;

BOOL CPagecastApp::InitInstance() {
    INITCOMMONCONTROLSEX initCtrls;
    initCtrls.dwSize = sizeof(initCtrls);
    initCtrls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&initCtrls);

    CWinApp::InitInstance();
    AfxEnableControlContainer();
    auto* pShellManager = new CShellManager;
    CMFCVisualManager::SetDefaultManager(RUNTIME_CLASS(CMFCVisualManagerWindows));
    SetRegistryKey(L"Pagecast");

    Gdiplus::GdiplusStartupInput gdiplusStartupInput;
    ULONG_PTR gdiplusToken = 0;
    Gdiplus::GdiplusStartup(&gdiplusToken, &gdiplusStartupInput, nullptr);

    const std::wstring commandLine = GetCommandLineW();
    CPagecastDlg dlg;

    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(commandLine.c_str(), &argc);
    // The program name counts as the first entry, so five arguments are needed: source, folder,
    // PDF flag, pictures flag and DPI. Further ones are ignored, and fewer open the dialog.
    if (argv != nullptr && argc >= 6) {
        const std::wstring source = argv[1];
        const std::wstring outputFolder = argv[2];
        const std::wstring wantPdfText = argv[3];
        const std::wstring wantPicturesText = argv[4];
        const std::wstring dpiText = argv[5];
        // The strings were copied above because this one call frees the array together with the
        // text it points to.
        LocalFree(argv);

        // Any number other than 0 means yes; a word such as "true" has no digits, reads as 0 and
        // means no.
        const bool wantPdf = ReadDecimalArgument(wantPdfText.c_str()) != 0;
        const bool wantPictures = ReadDecimalArgument(wantPicturesText.c_str()) != 0;
        const int dpi = ReadDecimalArgument(dpiText.c_str());
        // This run ends with its one job, so its engines may be locked down to the job's files.
        PROCESS_MITIGATION_SYSTEM_CALL_DISABLE_POLICY lockdown{};
        lockdown.DisallowWin32kSystemCalls = 1;
        SetProcessMitigationPolicy(ProcessSystemCallDisablePolicy, &lockdown, sizeof(lockdown));
        const int result =
            ConvertDocument(source.c_str(), outputFolder.c_str(), wantPdf, wantPictures, dpi);
        // The prefix, the code and the longest meaning in the result table must fit here with the
        // closing null.
        wchar_t outcome[200];
        std::swprintf(outcome, std::size(outcome), L"result %d: %ls", result,
                      DescribeResult(result));
        OutputDebugStringW(outcome);
        // Shut down by hand, as ExitProcess does not return and runs no destructors of the locals
        // here.
        Gdiplus::GdiplusShutdown(gdiplusToken);
        // The whole 32-bit pattern is handed over; the operating system keeps its low byte.
        ExitProcess(static_cast<UINT>(result));
    }

    if (argv != nullptr)
        LocalFree(argv);
    m_pMainWnd = &dlg;
    dlg.DoModal();
    Gdiplus::GdiplusShutdown(gdiplusToken);
    delete pShellManager;
    // In MFC, FALSE ends the program instead of starting the main message loop; the dialog has
    // already run its own.
    return FALSE;
}
