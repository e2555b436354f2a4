// SPDX-License-Identifier: AGPL-3.0-or-later
// Who answers the prompts: the answers a test put in place, else the window layer's own dialogs.
#pragma once

#include "platform/user/UserPrompts.h"

namespace platform {

// Puts the prompts in place of the toolkit's dialogs until called again with null.
void SetUserPrompts(UserPrompts* prompts);
// The answers a test put in place, else the toolkit's own dialogs; null without a display.
UserPrompts* CurrentPrompts();

// The file dialog and the folder browser go through these, to the prompts a test put in place or
// to the toolkit's own.
bool ChooseFileThroughPrompts(HWND owner, const std::wstring& filter, DWORD flags,
                              std::wstring& path);
bool ChooseFolderThroughPrompts(HWND owner, const std::wstring& title, std::wstring& path);

} // namespace platform
