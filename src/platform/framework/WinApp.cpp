// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/framework/WinApp.h"

#include "platform/user/Icon.h"

namespace {
CWinApp* g_app = nullptr;
int g_exitCode = 0;
} // namespace

CWinApp::CWinApp(LPCWSTR lpszAppName) : m_pszAppName(lpszAppName) {
    g_app = this;
}

CWinApp::~CWinApp() {
    if (g_app == this)
        g_app = nullptr;
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::ExitInstance() {
    return g_exitCode;
}

void CWinApp::SetRegistryKey(LPCWSTR lpszRegistryKey) {
    m_pszRegistryKey = lpszRegistryKey;
}

HICON CWinApp::LoadIcon(UINT nIDResource) const {
    return LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(nIDResource));
}

// There is no help file: the command is accepted and does nothing.
void CWinApp::OnHelp() {}

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp* AfxGetApp() {
    return g_app;
}

HINSTANCE AfxGetResourceHandle() {
    // Resource icons are shared and live as long as the program: the handle only has to be one.
    static char programResources;
    return reinterpret_cast<HINSTANCE>(&programResources);
}

void AfxPostQuitMessage(int nExitCode) {
    g_exitCode = nExitCode;
}

void AfxEnableControlContainer() {}

void CMFCVisualManager::SetDefaultManager(const CRuntimeClass*) {}

const CRuntimeClass CMFCVisualManagerWindows::classCMFCVisualManagerWindows = {
    "CMFCVisualManagerWindows"};
