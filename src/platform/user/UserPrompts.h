// SPDX-License-Identifier: AGPL-3.0-or-later
// What a person answers: message boxes, the file dialog and the folder browser. The window layer
// shows the toolkit's own dialogs; a test puts its own answers in their place (CurrentPrompts.h).
#pragma once

#include "platform/kernel/WinTypes.h"

#include <string>

namespace platform {

class UserPrompts {
public:
    virtual ~UserPrompts() = default;
    // The button pressed (IDOK, ...).
    virtual int MessageBox(HWND owner, const std::wstring& text, const std::wstring& caption,
                           UINT type) = 0;
    // True with the chosen file's full path; false when cancelled.
    virtual bool ChooseFile(HWND owner, const std::wstring& filter, DWORD flags,
                            std::wstring& path) = 0;
    // True with the chosen folder's path; false when cancelled.
    virtual bool ChooseFolder(HWND owner, const std::wstring& title, std::wstring& path) = 0;
};

} // namespace platform
