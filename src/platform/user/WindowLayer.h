// SPDX-License-Identifier: AGPL-3.0-or-later
// The interface between the framework and its window layer, a module on wxWidgets that is loaded
// when the first window is needed, so that a program that shows none never loads the toolkit.
// Only plain data and abstract classes cross it.
#pragma once

#include "platform/kernel/WinTypes.h"
#include "platform/user/ResourceScript.h"
#include "platform/user/UserPrompts.h"

#include <string>
#include <string_view>

struct HDC__;
using HDC = HDC__*;

struct RECT {
    LONG left, top, right, bottom;
};

namespace platform {

// What the window layer calls back on the dialog that it shows.
class DialogHost {
public:
    // The window exists with its controls: the dialog initialises them.
    virtual BOOL HostInitDialog(HWND hwnd) = 0;
    // The window is on the screen and its modal loop runs.
    virtual void HostShown() = 0;
    // A command from a control (a button's click) or from the keyboard (Esc as IDCANCEL).
    virtual void HostCommand(int id, UINT code) = 0;
    // The window needs painting; false when the dialog leaves it to the default painting.
    virtual bool HostPaint() = 0;
    // Any other message sent to the dialog (WM_QUERYDRAGICON, ...); 0 when it has no handler.
    virtual LRESULT HostMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // The window is gone.
    virtual void HostDestroyed() = 0;

protected:
    ~DialogHost() = default;
};

// Its prompts (message boxes, the file dialog, the folder browser) are the toolkit's own dialogs,
// which the framework uses unless a test answers in their place.
class WindowLayer : public UserPrompts {
public:
    // Starts the toolkit; false, with the reason, when there is no display to show windows on.
    virtual bool Start(std::string& reason) = 0;
    // Runs the dialog built from the template until EndDialog; the result EndDialog gave.
    virtual INT_PTR RunModalDialog(const DialogTemplate& dialog, DialogHost& host) = 0;
    virtual void EndDialog(HWND dialog, INT_PTR result) = 0;

    virtual DialogHost* HostOf(HWND dialog) = 0;
    virtual HWND GetDlgItem(HWND dialog, int id) = 0;
    virtual void SetText(HWND window, const std::wstring& text) = 0;
    virtual std::wstring GetText(HWND window) = 0;
    virtual void SetCheck(HWND button, int state) = 0;
    virtual int GetCheck(HWND button) = 0;
    // Presses a button as a click would: its command goes to the dialog.
    virtual void Click(HWND button) = 0;
    // A key pressed in the window: Esc and Enter, as the dialog manager handles them.
    virtual void Key(HWND window, UINT virtualKey) = 0;
    // The close box of the window's caption.
    virtual void Close(HWND window) = 0;
    // The icon file's bytes, as the resource script names it.
    virtual void SetIcon(HWND window, bool big, std::string_view iconFile) = 0;
    virtual bool IsIconic(HWND window) = 0;
    virtual RECT ClientRect(HWND window) = 0;
    virtual bool IsTopmost(HWND window) = 0;

    virtual HDC BeginPaint(HWND window) = 0;
    virtual void EndPaint(HWND window, HDC dc) = 0;
    virtual void DrawIcon(HDC dc, int x, int y, std::string_view iconFile) = 0;
    virtual int IconSize() = 0;

    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
    virtual bool WaitCursorShown() = 0;

protected:
    ~WindowLayer() override = default;
};

} // namespace platform

// The window module: its file, and the entry that gives its layer, by name and type. Declared
// once, for the loader and the module, which holds its entry to this type.
inline constexpr const char* kWindowModule = "pagecast-window.so";
using WindowModuleEntry = platform::WindowLayer* (*)();
inline constexpr const char* kWindowModuleEntry = "PagecastWindowLayer";
