// SPDX-License-Identifier: AGPL-3.0-or-later
// Windows and modal dialogs of the framework.
#pragma once

#include "platform/framework/MessageMap.h"
#include "platform/kernel/WinTypes.h"
#include "platform/user/WinUser.h"

#include <bit>
#include <map>
#include <memory>
#include <string>

#define afx_msg

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    explicit CWnd(HWND hWnd) : m_hWnd(hWnd) {}

    // A window object for a control of this window, owned by this window; null when none.
    CWnd* GetDlgItem(int nID);
    void SetDlgItemText(int nID, LPCWSTR lpszString) { SetDlgItemTextW(m_hWnd, nID, lpszString); }
    UINT GetDlgItemInt(int nID, BOOL* lpTrans = nullptr, BOOL bSigned = TRUE) const {
        return ::GetDlgItemInt(m_hWnd, nID, lpTrans, bSigned);
    }
    // The whole text of the window, of any length.
    void GetWindowText(std::wstring& rString) const;
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return SendMessageW(m_hWnd, message, wParam, lParam);
    }
    HICON SetIcon(HICON hIcon, BOOL bBigIcon);
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    void GetClientRect(RECT* lpRect) const { ::GetClientRect(m_hWnd, lpRect); }

    HWND m_hWnd = nullptr;

protected:
    // The default painting of the window.
    afx_msg void OnPaint();
    bool m_defaultPaint = false;

private:
    std::map<int, std::unique_ptr<CWnd>> m_items;
};

// A device context for painting a window, between BeginPaint and EndPaint.
class CDC {
public:
    HDC GetSafeHdc() const { return m_hDC; }
    BOOL DrawIcon(int x, int y, HICON hIcon) { return ::DrawIcon(m_hDC, x, y, hIcon); }
    HDC m_hDC = nullptr;
};

class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC();
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;

private:
    HWND m_hWnd;
};

// Shows the wait cursor for as long as it lives.
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};

class CDialog : public CWnd, private platform::DialogHost {
public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);

    // Runs the dialog until it is ended: IDOK, IDCANCEL or what EndDialog gave; -1 when it
    // could not be shown, with the reason on standard error.
    virtual INT_PTR DoModal();
    virtual BOOL OnInitDialog();
    void EndDialog(int nResult);

protected:
    // The default handling of the OK and cancel commands: both end the dialog.
    virtual void OnOK();
    virtual void OnCancel();

    UINT m_nIDHelp;
    CWnd* m_pParentWnd;

private:
    BOOL HostInitDialog(HWND hwnd) override;
    void HostShown() override;
    void HostCommand(int id, UINT code) override;
    bool HostPaint() override;
    LRESULT HostMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void HostDestroyed() override;
};

class CDialogEx : public CDialog {
public:
    explicit CDialogEx(UINT nIDTemplate, CWnd* pParentWnd = nullptr);

protected:
    afx_msg void OnPaint() { CWnd::OnPaint(); }
};

CWnd* AfxGetMainWnd();

// Entries of a window's message map.
enum AfxWindowSig : UINT_PTR { AfxSig_vv = 2, AfxSig_hv = 3 };

#define ON_WM_PAINT()                                                                              \
    {WM_PAINT,  0,                                                                                 \
     0,         0,                                                                                 \
     AfxSig_vv, static_cast<AFX_PMSG>(static_cast<void (CWnd::*)()>(&ThisClass::OnPaint))},

#define ON_WM_QUERYDRAGICON()                                                                      \
    {WM_QUERYDRAGICON,                                                                             \
     0,                                                                                            \
     0,                                                                                            \
     0,                                                                                            \
     AfxSig_hv,                                                                                    \
     std::bit_cast<AFX_PMSG>(static_cast<HCURSOR (CWnd::*)()>(&ThisClass::OnQueryDragIcon))},

#define ON_BN_CLICKED(id, memberFxn)                                                               \
    {WM_COMMAND,                                                                                   \
     BN_CLICKED,                                                                                   \
     static_cast<UINT>(id),                                                                        \
     static_cast<UINT>(id),                                                                        \
     AfxSigCmd_v,                                                                                  \
     static_cast<AFX_PMSG>(memberFxn)},
