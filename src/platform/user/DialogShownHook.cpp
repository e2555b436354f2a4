// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/user/DialogShownHook.h"

namespace {

// Keeps one pending action with its context; setting another replaces it.
void (*g_shownHook)(HWND, void*) = nullptr;
void* g_shownContext = nullptr;

} // namespace

namespace platform {

void SetDialogShownHook(void (*action)(HWND, void*), void* context) {
    g_shownHook = action;
    g_shownContext = context;
}

void RunDialogShownHook(HWND dialog) {
    auto* action = g_shownHook;
    // Cleared before the call, so that an action may set the hook for a further dialog.
    g_shownHook = nullptr;
    if (action != nullptr)
        action(dialog, g_shownContext);
}

} // namespace platform
