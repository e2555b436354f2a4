// SPDX-License-Identifier: AGPL-3.0-or-later
// Windows, controls, messages and message boxes, as the program calls them.
#pragma once

#include "platform/kernel/WinTypes.h"
#include "platform/user/WindowLayer.h"

inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_ICONERASEBKGND = 0x0027;
inline constexpr UINT WM_QUERYDRAGICON = 0x0037;
inline constexpr UINT WM_SETICON = 0x0080;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT BM_GETCHECK = 0x00F0;
inline constexpr UINT BM_SETCHECK = 0x00F1;
inline constexpr UINT BM_CLICK = 0x00F5;
inline constexpr UINT BN_CLICKED = 0;
inline constexpr WPARAM BST_UNCHECKED = 0;
inline constexpr WPARAM BST_CHECKED = 1;
inline constexpr WPARAM ICON_SMALL = 0;
inline constexpr WPARAM ICON_BIG = 1;
inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_ICONERROR = 0x10;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr WPARAM VK_RETURN = 0x0D;
inline constexpr WPARAM VK_ESCAPE = 0x1B;

HWND GetDlgItem(HWND hDlg, int nIDDlgItem);
BOOL SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString);
int GetWindowTextLengthW(HWND hWnd);
// Copies up to nMaxCount - 1 characters and a terminator; the number copied.
int GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount);
// The text read as a decimal number: leading blanks, a sign when signed, digits up to the first
// other character. 0, and *lpTranslated false, when there are no digits or the value is beyond
// 32 bits.
UINT GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned);
LRESULT SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
int MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType);
BOOL EndDialog(HWND hDlg, INT_PTR nResult);
BOOL IsIconic(HWND hWnd);
int GetSystemMetrics(int nIndex);
BOOL GetClientRect(HWND hWnd, RECT* lpRect);
BOOL DrawIcon(HDC hDC, int x, int y, HICON hIcon);
