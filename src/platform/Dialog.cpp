#include "platform/Dialog.h"

#include "platform/WinApp.h"

#include <cstdio>

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDHelp(nIDTemplate), m_pParentWnd(pParentWnd) {}

// No window layer is built yet: say how the program is used without one, and fail the run.
INT_PTR CDialog::DoModal() {
    std::fputs("pagecast: this build has no window; five arguments (SOURCE OUTDIR WANT_PDF "
               "WANT_PICTURES DPI) run a conversion\n",
               stderr);
    AfxPostQuitMessage(2);
    return -1;
}

BOOL CDialog::OnInitDialog() {
    return TRUE;
}

CDialogEx::CDialogEx(UINT nIDTemplate, CWnd* pParentWnd) : CDialog(nIDTemplate, pParentWnd) {}
