// SPDX-License-Identifier: AGPL-3.0-or-later
// The window layer, a module of its own loaded when the first window is made.
#pragma once

#include "platform/user/WindowLayer.h"

#include <string>

namespace platform {

// The window layer, loaded and started on first use; null, with the reason, when there is none.
WindowLayer* GetWindowLayer(std::string* reason = nullptr);

} // namespace platform
