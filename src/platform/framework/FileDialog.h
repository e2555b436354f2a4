// SPDX-License-Identifier: AGPL-3.0-or-later
// The framework's file dialog.
#pragma once

#include "platform/framework/Dialog.h"

#include <string>

inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;

class CFileDialog {
public:
    // lpszFilter: display names and patterns separated by "|", ending in "||".
    CFileDialog(BOOL bOpenFileDialog, LPCWSTR lpszDefExt = nullptr, LPCWSTR lpszFileName = nullptr,
                DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                LPCWSTR lpszFilter = nullptr, CWnd* pParentWnd = nullptr, DWORD dwSize = 0,
                BOOL bVistaStyle = TRUE);

    // IDOK when a file was chosen, IDCANCEL otherwise.
    INT_PTR DoModal();
    std::wstring GetPathName() const { return m_path; }

private:
    DWORD m_flags;
    std::wstring m_filter;
    CWnd* m_pParentWnd;
    std::wstring m_path;
};
