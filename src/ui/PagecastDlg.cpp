// SPDX-License-Identifier: AGPL-3.0-or-later
#include "ui/PagecastDlg.h"

#include "app/WorkingFolders.h"
#include "job/ConvertDocument.h"
#include "platform/framework/FileDialog.h"
#include "platform/framework/WinApp.h"
#include "platform/kernel/PathSeparator.h"
#include "platform/kernel/Shlwapi.h"
#include "platform/user/ShlObj.h"

#include <string>

// Collects a source file, an output folder, a DPI value and two output choices, and hands them to
// ConvertDocument. The constructor loads the icon and sets up the working folders, so g_strAppDir
// is ready when OnInitDialog offers it as the default output folder. The browse handlers only fill
// the edit boxes; OnBnClickedOk reads everything back from the controls, so typed and browsed
// paths are treated alike. The conversion runs inside that handler, so the window does not respond
// until it returns.
CPagecastDlg::CPagecastDlg(CWnd* pParent) : CDialogEx(IDD_PAGECAST_DIALOG, pParent) {
    m_hIcon = AfxGetApp()->LoadIcon(IDR_MAINFRAME);
    SetUpWorkingFolders();
}

BEGIN_MESSAGE_MAP(CPagecastDlg, CDialogEx)
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_BN_CLICKED(IDOK, &CPagecastDlg::OnBnClickedOk)
ON_BN_CLICKED(IDC_BUTTON_BROWSE_OUTPUT, &CPagecastDlg::OnBnClickedBrowseOutput)
ON_BN_CLICKED(IDC_BUTTON_BROWSE_SOURCE, &CPagecastDlg::OnBnClickedBrowseSource)
END_MESSAGE_MAP()

BOOL CPagecastDlg::OnInitDialog() {
    CDialogEx::OnInitDialog();

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    SetDlgItemText(IDC_EDIT_OUTPUT_DIR, g_strAppDir.c_str());
    SetDlgItemText(IDC_EDIT_DPI, L"300");
    GetDlgItem(IDC_CHECK_PDF)->SendMessage(BM_SETCHECK, BST_CHECKED);
    GetDlgItem(IDC_CHECK_PICTURES)->SendMessage(BM_SETCHECK, BST_CHECKED);
    return TRUE;
}

// Draws the icon while minimised; otherwise the framework paints.
void CPagecastDlg::OnPaint() {
    if (IsIconic()) {
        CPaintDC dc(this);
        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);

        const int cxIcon = GetSystemMetrics(SM_CXICON);
        const int cyIcon = GetSystemMetrics(SM_CYICON);
        RECT rect;
        GetClientRect(&rect);
        // The added 1 rounds an odd gap up: a client area 37 wide and an icon 32 wide give (37 -
        // 32 + 1) / 2 = 3.
        const int x = (rect.right - rect.left - cxIcon + 1) / 2;
        const int y = (rect.bottom - rect.top - cyIcon + 1) / 2;
        dc.DrawIcon(x, y, m_hIcon);
    } else {
        CDialogEx::OnPaint();
    }
}

HCURSOR CPagecastDlg::OnQueryDragIcon() {
    return static_cast<HCURSOR>(m_hIcon);
}

// Does not call the base class's OnOK, so the dialog stays open after success, failure or a
// refused input and another file can be converted.
void CPagecastDlg::OnBnClickedOk() {
    CWaitCursor wait;

    std::wstring strSource;
    std::wstring strOutput;
    GetDlgItem(IDC_EDIT_SOURCE)->GetWindowText(strSource);
    GetDlgItem(IDC_EDIT_OUTPUT_DIR)->GetWindowText(strOutput);
    // Text that is not a number comes back as 0, since no success flag is asked for;
    // ConvertDocument refuses 0 as out of range and the general failure message appears.
    const int nDpi = static_cast<int>(GetDlgItemInt(IDC_EDIT_DPI, nullptr, TRUE));

    if (!PathFileExistsW(strSource.c_str())) {
        MessageBoxW(m_hWnd, L"请选择需要转换的文件.", L"温馨提示", MB_OK);
        return;
    }
    if (!PathIsDirectoryW(strOutput.c_str())) {
        MessageBoxW(m_hWnd, L"请选择输出目录.", L"温馨提示", MB_OK);
        return;
    }
    // back() needs a non-empty string, so this has to come after the directory check.
    if (strOutput.back() != kPathSeparator)
        strOutput += kPathSeparator;

    const bool bPdf = GetDlgItem(IDC_CHECK_PDF)->SendMessage(BM_GETCHECK) != BST_UNCHECKED;
    const bool bPictures =
        GetDlgItem(IDC_CHECK_PICTURES)->SendMessage(BM_GETCHECK) != BST_UNCHECKED;
    // With neither box ticked ConvertDocument would still export an Office document and leave the
    // PDF in Temp, so it is not called.
    if (!bPdf && !bPictures)
        return;

    const int nResult =
        ConvertDocument(strSource.c_str(), strOutput.c_str(), bPdf, bPictures, nDpi);
    if (nResult == 0)
        MessageBoxW(m_hWnd, L"转换完成", L"温馨提示", MB_OK);
    else
        MessageBoxW(m_hWnd, L"失败!", L"错误", MB_OK | MB_ICONERROR);
}

void CPagecastDlg::OnBnClickedBrowseSource() {
    CFileDialog dlg(
        TRUE, nullptr, nullptr, OFN_HIDEREADONLY,
        L"Office文件(*.doc;*.docx;*.pdf;*.xls;*.xlsx;*.ppt;*.pptx;)|*.doc;*.docx;*.pdf;*.xls;"
        L"*.xlsx;*.ppt;*.pptx||");
    if (dlg.DoModal() == IDOK)
        SetDlgItemText(IDC_EDIT_SOURCE, dlg.GetPathName().c_str());
}

void CPagecastDlg::OnBnClickedBrowseOutput() {
    wchar_t szPath[MAX_PATH] = {};
    BROWSEINFOW bi = {};
    bi.hwndOwner = m_hWnd;
    bi.pidlRoot = nullptr;
    // The buffer serves twice: the shell puts the folder's display name here first, then
    // SHGetPathFromIDListW overwrites it with the full path.
    bi.pszDisplayName = szPath;
    bi.lpszTitle = L"图片输出目录";
    bi.ulFlags = BIF_RETURNONLYFSDIRS;
    bi.lpfn = nullptr;

    PIDLIST_ABSOLUTE pidl = SHBrowseForFolderW(&bi);
    if (pidl == nullptr)
        return;
    // A folder whose path does not fit the buffer leaves the box as it was.
    if (SHGetPathFromIDListW(pidl, szPath))
        SetDlgItemText(IDC_EDIT_OUTPUT_DIR, szPath);
    // The caller owns the returned item list and must free it with the shell's allocator, whether
    // or not a path was obtained from it.
    IMalloc* pMalloc = nullptr;
    if (SUCCEEDED(SHGetMalloc(&pMalloc))) {
        pMalloc->Free(pidl);
        pMalloc->Release();
    }
}
