// SPDX-License-Identifier: AGPL-3.0-or-later
// The application object of the framework and the framework's start-up services.
#pragma once

#include "platform/framework/MessageMap.h"
#include "platform/kernel/WinTypes.h"

class CWnd;

inline constexpr UINT ID_HELP = 0xE146;
inline constexpr DWORD AFX_RESTART_MANAGER_SUPPORT_RESTART = 0x01;

// The one application object of a program: constructed statically, run by the entry point.
class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(LPCWSTR lpszAppName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    // The process's exit status once InitInstance has returned.
    virtual int ExitInstance();

    void SetRegistryKey(LPCWSTR lpszRegistryKey);
    HICON LoadIcon(UINT nIDResource) const;
    void OnHelp();

    CWnd* m_pMainWnd = nullptr;
    DWORD m_dwRestartManagerSupportFlags = 0;
    LPCWSTR m_pszAppName = nullptr;
    LPCWSTR m_pszRegistryKey = nullptr;

    DECLARE_MESSAGE_MAP()
};

CWinApp* AfxGetApp();
// The module that holds the program's resources: the program itself.
HINSTANCE AfxGetResourceHandle();
// Sets the status that ExitInstance reports.
void AfxPostQuitMessage(int nExitCode);
void AfxEnableControlContainer();

// The shell manager and the visual managers only style windows; nothing here depends on them.
class CShellManager {};

struct CRuntimeClass {
    LPCSTR m_lpszClassName;
};
#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

class CMFCVisualManager {
public:
    static void SetDefaultManager(const CRuntimeClass* pRTI);
};

class CMFCVisualManagerWindows : public CMFCVisualManager {
public:
    static const CRuntimeClass classCMFCVisualManagerWindows;
};
