// SPDX-License-Identifier: AGPL-3.0-or-later
// The application object.
#pragma once

#include "platform/framework/WinApp.h"

// Declares the application class, whose InitInstance does the start-up work, and its global
// object.
class CPagecastApp : public CWinApp {
public:
    CPagecastApp();

    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()
};

extern CPagecastApp theApp;
