// SPDX-License-Identifier: AGPL-3.0-or-later
// GDI+ start and stop. The program draws nothing through it, so here they succeed and do nothing.
#pragma once

#include "platform/kernel/WinTypes.h"

namespace Gdiplus {

enum Status { Ok = 0 };

using DebugEventProc = void (*)(int level, char* message);

struct GdiplusStartupInput {
    UINT32 GdiplusVersion = 1;
    DebugEventProc DebugEventCallback = nullptr;
    BOOL SuppressBackgroundThread = FALSE;
    BOOL SuppressExternalCodecs = FALSE;
};

struct GdiplusStartupOutput;

inline Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput*, GdiplusStartupOutput*) {
    *token = 1;
    return Ok;
}

inline void GdiplusShutdown(ULONG_PTR) {}

} // namespace Gdiplus
