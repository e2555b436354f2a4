// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/user/CurrentPrompts.h"

#include "platform/user/WindowLayerLoader.h"

namespace {

// Chooses who answers a prompt anew on each call: the pointer set here wins, else the window layer
// is asked. The pointer is borrowed, so it must be reset before its object goes away.
platform::UserPrompts* g_prompts = nullptr;

} // namespace

namespace platform {

void SetUserPrompts(UserPrompts* prompts) {
    g_prompts = prompts;
}

UserPrompts* CurrentPrompts() {
    if (g_prompts != nullptr)
        return g_prompts;
    return GetWindowLayer();
}

bool ChooseFileThroughPrompts(HWND owner, const std::wstring& filter, DWORD flags,
                              std::wstring& path) {
    // Without any prompts the result is false and path stays unchanged.
    return CurrentPrompts() != nullptr && CurrentPrompts()->ChooseFile(owner, filter, flags, path);
}

bool ChooseFolderThroughPrompts(HWND owner, const std::wstring& title, std::wstring& path) {
    return CurrentPrompts() != nullptr && CurrentPrompts()->ChooseFolder(owner, title, path);
}

} // namespace platform
