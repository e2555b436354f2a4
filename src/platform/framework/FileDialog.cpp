// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/framework/FileDialog.h"

#include "platform/user/CurrentPrompts.h"

// Keeps its own copies of the filter and starting name, with null taken as empty; DoModal() then
// passes the filter and flags to the prompts and stores the chosen path for GetPathName().
CFileDialog::CFileDialog(BOOL, LPCWSTR, LPCWSTR lpszFileName, DWORD dwFlags, LPCWSTR lpszFilter,
                         CWnd* pParentWnd, DWORD, BOOL)
    : m_flags(dwFlags), m_filter(lpszFilter != nullptr ? lpszFilter : L""),
      m_pParentWnd(pParentWnd), m_path(lpszFileName != nullptr ? lpszFileName : L"") {}

INT_PTR CFileDialog::DoModal() {
    // Without a parent, the application's main window owns the dialog.
    CWnd* owner = m_pParentWnd != nullptr ? m_pParentWnd : AfxGetMainWnd();
    // The choice lands in a local first, so cancelling leaves m_path unchanged.
    std::wstring path;
    if (!platform::ChooseFileThroughPrompts(owner != nullptr ? owner->m_hWnd : nullptr, m_filter,
                                            m_flags, path))
        return IDCANCEL;
    m_path = path;
    return IDOK;
}
