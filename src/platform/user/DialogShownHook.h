// SPDX-License-Identifier: AGPL-3.0-or-later
// A hook for tests that work a dialog as a person would.
#pragma once

#include "platform/kernel/WinTypes.h"

namespace platform {

// Runs the action once, from the event loop, when the next dialog has been shown.
void SetDialogShownHook(void (*action)(HWND dialog, void* context), void* context);
void RunDialogShownHook(HWND dialog);

} // namespace platform
