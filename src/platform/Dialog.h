// Windows and modal dialogs of the framework.
#pragma once

#include "platform/MessageMap.h"
#include "platform/WinTypes.h"

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

class CWnd : public CCmdTarget {
public:
    HWND m_hWnd = nullptr;
};

class CDialog : public CWnd {
public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);

    // Runs the dialog until it is ended; -1 when it could not be shown.
    virtual INT_PTR DoModal();
    virtual BOOL OnInitDialog();

protected:
    UINT m_nIDHelp;
    CWnd* m_pParentWnd;
};

class CDialogEx : public CDialog {
public:
    explicit CDialogEx(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
};
