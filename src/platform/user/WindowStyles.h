// SPDX-License-Identifier: AGPL-3.0-or-later
// Window, dialog, button, edit and static styles, as resource scripts and the window API name them.
#pragma once

#include "platform/kernel/WinTypes.h"

// Style bits that resource scripts combine with OR and the window layer tests. The low bits mean
// different things by window class: 0x80 is DS_MODALFRAME on a dialog and ES_AUTOHSCROLL on an
// edit control.
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
inline constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
inline constexpr DWORD DS_SYSMODAL = 0x02;
inline constexpr DWORD DS_FIXEDSYS = 0x08;
inline constexpr DWORD DS_SETFONT = 0x40;
inline constexpr DWORD DS_MODALFRAME = 0x80;
inline constexpr DWORD DS_SHELLFONT = DS_SETFONT | DS_FIXEDSYS;
inline constexpr DWORD BS_PUSHBUTTON = 0x0;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x3;
// Button types are numbers, not flags: mask first, then compare. 0x50010001 & 0xF is 1,
// BS_DEFPUSHBUTTON, while testing bit 0x1 alone would also match BS_AUTOCHECKBOX, 0x3.
inline constexpr DWORD BS_TYPEMASK = 0xF;
inline constexpr DWORD ES_LEFT = 0x0;
inline constexpr DWORD ES_AUTOHSCROLL = 0x80;
inline constexpr DWORD SS_LEFT = 0x0;
inline constexpr DWORD SS_ETCHEDFRAME = 0x12;
inline constexpr DWORD SS_TYPEMASK = 0x1F;
