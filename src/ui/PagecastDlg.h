// The main dialog of the interactive mode.
#pragma once

#include "platform/Dialog.h"
#include "res/resource.h"

class CPagecastDlg : public CDialogEx {
public:
    explicit CPagecastDlg(CWnd* pParent = nullptr);

    enum { IDD = IDD_PAGECAST_DIALOG };

protected:
    HICON m_hIcon;
};
