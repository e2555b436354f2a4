// SPDX-License-Identifier: AGPL-3.0-or-later
// The main dialog of the interactive mode.
#pragma once

#include "platform/framework/Dialog.h"
#include "res/resource.h"

// Declares the dialog whose message map routes the OK and browse buttons to its handlers; m_hIcon
// serves the window frame, the minimised painting and the drag cursor alike.
class CPagecastDlg : public CDialogEx {
public:
    explicit CPagecastDlg(CWnd* pParent = nullptr);

    enum { IDD = IDD_PAGECAST_DIALOG };

protected:
    BOOL OnInitDialog() override;

    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon();
    afx_msg void OnBnClickedOk();
    afx_msg void OnBnClickedBrowseOutput();
    afx_msg void OnBnClickedBrowseSource();

    HICON m_hIcon;

    DECLARE_MESSAGE_MAP()
};
