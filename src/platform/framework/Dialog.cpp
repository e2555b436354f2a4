// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/framework/Dialog.h"

#include "platform/framework/WinApp.h"
#include "platform/kernel/CommandLine.h"
#include "platform/kernel/Utf8.h"
#include "platform/user/DialogShownHook.h"
#include "platform/user/Resources.h"
#include "platform/user/WindowLayerLoader.h"

#include <cstdio>
#include <vector>

namespace {

// A dialog that cannot be shown ends the program with a status that no conversion returns
// (sysexits' EX_UNAVAILABLE), so that a caller can tell it from a job's result.
constexpr int kDialogUnavailableExitCode = 69;

// The program's own name, for a message on standard error.
std::string ProgramName() {
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    std::wstring path = argv != nullptr && count > 0 ? argv[0] : L"";
    LocalFree(argv);
    // "/usr/bin/tool" gives "tool"; a path without a slash is used whole, and one that ends in a
    // slash gives an empty name, which the fallback below replaces.
    const std::size_t slash = path.rfind(L'/');
    const std::string name =
        platform::ToUtf8(slash == std::wstring::npos ? path : path.substr(slash + 1));
    return name.empty() ? std::string("program") : name;
}

} // namespace

CWnd* CWnd::GetDlgItem(int nID) {
    HWND item = ::GetDlgItem(m_hWnd, nID);
    if (item == nullptr)
        return nullptr;
    // One wrapper per control id is made on first use and kept in the map, so the returned pointer
    // stays good for the life of this window object and must not be deleted by the caller. The
    // handle is set again on each call, as the control may have been recreated since.
    auto& wrapper = m_items[nID];
    if (wrapper == nullptr)
        wrapper = std::make_unique<CWnd>();
    wrapper->m_hWnd = item;
    return wrapper.get();
}

void CWnd::GetWindowText(std::wstring& rString) const {
    // One place more than the length, for the terminating null: five characters need a buffer of
    // six, and the assign below takes only the five that were copied.
    std::vector<wchar_t> buffer(static_cast<std::size_t>(GetWindowTextLengthW(m_hWnd)) + 1, L'\0');
    const int length = GetWindowTextW(m_hWnd, buffer.data(), static_cast<int>(buffer.size()));
    rString.assign(buffer.data(), static_cast<std::size_t>(length));
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
    return reinterpret_cast<HICON>(
        SendMessage(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
}

void CWnd::OnPaint() {
    // Paints nothing itself: the flag tells HostPaint(), which clears it before running the
    // handler, that the handler left the painting to the default.
    m_defaultPaint = true;
}

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd->m_hWnd) {
    if (platform::WindowLayer* layer = platform::GetWindowLayer())
        m_hDC = layer->BeginPaint(m_hWnd);
}

CPaintDC::~CPaintDC() {
    // A context that was never begun is not ended: without a window layer m_hDC stayed null.
    if (platform::WindowLayer* layer = platform::GetWindowLayer(); layer != nullptr && m_hDC)
        layer->EndPaint(m_hWnd, m_hDC);
}

CWaitCursor::CWaitCursor() {
    if (platform::WindowLayer* layer = platform::GetWindowLayer())
        layer->BeginWaitCursor();
}

CWaitCursor::~CWaitCursor() {
    if (platform::WindowLayer* layer = platform::GetWindowLayer())
        layer->EndWaitCursor();
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDHelp(nIDTemplate), m_pParentWnd(pParentWnd) {}

INT_PTR CDialog::DoModal() {
    std::string reason;
    platform::WindowLayer* layer = platform::GetWindowLayer(&reason);
    const auto& dialogs = platform::ProgramResources().dialogs;
    const auto dialog = dialogs.find(static_cast<int>(m_nIDHelp));
    if (layer == nullptr || dialog == dialogs.end()) {
        // A missing template replaces whatever reason the window layer gave, so it is the one
        // reported when both are lacking.
        if (dialog == dialogs.end())
            reason = "its template is missing";
        std::fprintf(stderr,
                     "%s: cannot show the dialog: %s; five arguments (SOURCE OUTDIR "
                     "WANT_PDF WANT_PICTURES DPI) convert without one\n",
                     ProgramName().c_str(), reason.c_str());
        // The quit message carries the exit status, while -1 tells the caller apart from IDOK (1)
        // and IDCANCEL (2) that no dialog ran.
        AfxPostQuitMessage(kDialogUnavailableExitCode);
        return -1;
    }
    return layer->RunModalDialog(dialog->second, *this);
}

BOOL CDialog::OnInitDialog() {
    return TRUE;
}

void CDialog::EndDialog(int nResult) {
    ::EndDialog(m_hWnd, nResult);
}

void CDialog::OnOK() {
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

BOOL CDialog::HostInitDialog(HWND hwnd) {
    // The handle must be set before OnInitDialog(), whose overrides reach the controls through it.
    m_hWnd = hwnd;
    return OnInitDialog();
}

void CDialog::HostShown() {
    platform::RunDialogShownHook(m_hWnd);
}

// A command with no entry in the map falls to the default OK and cancel handling.
void CDialog::HostCommand(int id, UINT code) {
    if (OnCmdMsg(static_cast<UINT>(id), static_cast<int>(code)))
        return;
    // Only a click may close the dialog; any other notification from a control numbered 1 or 2
    // ends here.
    if (code != BN_CLICKED)
        return;
    if (id == IDOK)
        OnOK();
    else if (id == IDCANCEL)
        OnCancel();
}

// True when the handler did the painting. False covers two cases: the map has no WM_PAINT entry,
// or the handler called the base OnPaint().
bool CDialog::HostPaint() {
    const AFX_MSGMAP_ENTRY* entry = AfxFindMessageEntry(GetMessageMap(), WM_PAINT, 0, 0);
    if (entry == nullptr)
        return false;
    m_defaultPaint = false;
    (this->*entry->pfn)();
    return !m_defaultPaint;
}

LRESULT CDialog::HostMessage(UINT message, WPARAM, LPARAM) {
    const AFX_MSGMAP_ENTRY* entry = AfxFindMessageEntry(GetMessageMap(), message, 0, 0);
    if (entry == nullptr)
        return 0;
    // The table stores all handlers under one pointer type, so nSig decides how to call them. This
    // one returns a cursor, and the cast undoes the one in ON_WM_QUERYDRAGICON; called through the
    // plain type, its result would be lost.
    if (entry->nSig == AfxSig_hv) {
        auto handler = std::bit_cast<HCURSOR (CWnd::*)()>(entry->pfn);
        return reinterpret_cast<LRESULT>((this->*handler)());
    }
    (this->*entry->pfn)();
    return 0;
}

void CDialog::HostDestroyed() {
    // The object may outlive its window, so it must not keep a handle to a destroyed one.
    m_hWnd = nullptr;
}

CDialogEx::CDialogEx(UINT nIDTemplate, CWnd* pParentWnd) : CDialog(nIDTemplate, pParentWnd) {}

CWnd* AfxGetMainWnd() {
    CWinApp* app = AfxGetApp();
    return app != nullptr ? app->m_pMainWnd : nullptr;
}
