#include "ui/PagecastDlg.h"

#include "app/WorkingFolders.h"
#include "platform/WinApp.h"

CPagecastDlg::CPagecastDlg(CWnd* pParent) : CDialogEx(IDD_PAGECAST_DIALOG, pParent) {
    m_hIcon = AfxGetApp()->LoadIcon(IDR_MAINFRAME);
    SetUpWorkingFolders();
}
