// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/user/WinUser.h"

#include "platform/user/CurrentPrompts.h"
#include "platform/user/Resources.h"
#include "platform/user/WindowLayerLoader.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cwchar>
#include <cwctype>

namespace {

// Answers the Win32 window calls by passing them to the window layer, which is asked for anew
// through Layer. Without a layer, or with a null window or drawing handle, the calls that need one
// return 0, FALSE or null instead of failing. Message boxes take another way, through
// CurrentPrompts, so that a test can answer them. Icons travel as handles and are turned into the
// bytes of their resource file just before the layer gets them.
platform::WindowLayer* Layer() {
    return platform::GetWindowLayer();
}

// The handle's value is read as a resource id, not as a pointer to follow. The id leads to a file
// name in the script and that name to the embedded bytes; an unknown id gives an empty view.
std::string_view IconFile(HICON icon) {
    const auto id = static_cast<int>(reinterpret_cast<ULONG_PTR>(icon));
    const auto& icons = platform::ProgramResources().icons;
    const auto found = icons.find(id);
    return found == icons.end() ? std::string_view() : platform::ProgramResourceFile(found->second);
}

} // namespace

HWND GetDlgItem(HWND hDlg, int nIDDlgItem) {
    return hDlg != nullptr && Layer() != nullptr ? Layer()->GetDlgItem(hDlg, nIDDlgItem) : nullptr;
}

BOOL SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString) {
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    if (item == nullptr)
        return FALSE;
    // The layer needs no check of its own: GetDlgItem finds an item only when there is one.
    Layer()->SetText(item, lpString != nullptr ? lpString : L"");
    return TRUE;
}

int GetWindowTextLengthW(HWND hWnd) {
    return hWnd != nullptr && Layer() != nullptr ? static_cast<int>(Layer()->GetText(hWnd).size())
                                                 : 0;
}

// The buffer is left terminated even when the window or layer is missing. nMaxCount counts the
// terminator: "Hello" with room for 4 gives "Hel" and returns 3.
int GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount) {
    if (lpString == nullptr || nMaxCount <= 0)
        return 0;
    *lpString = L'\0';
    if (hWnd == nullptr || Layer() == nullptr)
        return 0;
    const std::wstring text = Layer()->GetText(hWnd);
    const auto copied =
        static_cast<int>(std::min(text.size(), static_cast<std::size_t>(nMaxCount) - 1));
    std::wmemcpy(lpString, text.c_str(), static_cast<std::size_t>(copied));
    lpString[copied] = L'\0';
    return copied;
}

// A returned 0 may be the number or a failure; only lpTranslated tells them apart, so it starts as
// FALSE and turns TRUE at the very end.
UINT GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned) {
    if (lpTranslated != nullptr)
        *lpTranslated = FALSE;
    HWND item = GetDlgItem(hDlg, nIDDlgItem);
    if (item == nullptr)
        return 0;
    const std::wstring text = Layer()->GetText(item);
    const wchar_t* start = text.c_str();
    while (*start == L' ' || *start == L'\t')
        ++start;
    // Refused before conversion, since wcstoll accepts a minus sign and "-0" would pass the range
    // check below.
    if (!bSigned && *start == L'-')
        return 0;
    wchar_t* end = nullptr;
    // wcstoll reports overflow through errno but does not clear it on success, so an older ERANGE
    // would be taken for this call's.
    errno = 0;
    const long long value = std::wcstoll(start, &end, 10);
    const long long lowest = bSigned ? INT_MIN : 0;
    // The wider type holds both ranges: 4294967295 passes as unsigned and fails as signed. Text
    // behind the digits is not an error, so "12 pt" gives 12.
    const long long highest = bSigned ? INT_MAX : UINT_MAX;
    if (end == start || errno == ERANGE || value < lowest || value > highest)
        return 0;
    if (lpTranslated != nullptr)
        *lpTranslated = TRUE;
    // A negative number comes back as its unsigned pattern, -1 as 4294967295; the caller converts
    // it back to int.
    return static_cast<UINT>(value);
}

// Runs the message at once, in the caller's own call. Messages without a case go to the dialog
// host of the window, and to nobody, with 0 returned, when it has none.
LRESULT SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    platform::WindowLayer* layer = Layer();
    if (hWnd == nullptr || layer == nullptr)
        return 0;
    switch (Msg) {
    case WM_SETICON:
        layer->SetIcon(hWnd, wParam == ICON_BIG, IconFile(reinterpret_cast<HICON>(lParam)));
        return 0;
    case BM_SETCHECK:
        layer->SetCheck(hWnd, static_cast<int>(wParam));
        return 0;
    case BM_GETCHECK:
        return layer->GetCheck(hWnd);
    case BM_CLICK:
        layer->Click(hWnd);
        return 0;
    case WM_CLOSE:
        layer->Close(hWnd);
        return 0;
    case WM_KEYDOWN:
        layer->Key(hWnd, static_cast<UINT>(wParam));
        return 0;
    case WM_ICONERASEBKGND:
        // The toolkit has erased the background of the window already.
        return 0;
    default:
        if (platform::DialogHost* host = layer->HostOf(hWnd))
            return host->HostMessage(Msg, wParam, lParam);
        return 0;
    }
}

// A null caption becomes "Error". Without prompts the result is 0, which is no button's id, so
// callers must not take it for an answer.
int MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
    const std::wstring text = lpText != nullptr ? lpText : L"";
    const std::wstring caption = lpCaption != nullptr ? lpCaption : L"Error";
    return platform::CurrentPrompts() != nullptr
               ? platform::CurrentPrompts()->MessageBox(hWnd, text, caption, uType)
               : 0;
}

BOOL EndDialog(HWND hDlg, INT_PTR nResult) {
    if (hDlg == nullptr || Layer() == nullptr)
        return FALSE;
    Layer()->EndDialog(hDlg, nResult);
    return TRUE;
}

BOOL IsIconic(HWND hWnd) {
    return hWnd != nullptr && Layer() != nullptr && Layer()->IsIconic(hWnd);
}

int GetSystemMetrics(int nIndex) {
    // One size serves both directions, as the layer's icons are square; other metrics give 0.
    if ((nIndex == SM_CXICON || nIndex == SM_CYICON) && Layer() != nullptr)
        return Layer()->IconSize();
    return 0;
}

BOOL GetClientRect(HWND hWnd, RECT* lpRect) {
    if (hWnd == nullptr || lpRect == nullptr || Layer() == nullptr)
        return FALSE;
    *lpRect = Layer()->ClientRect(hWnd);
    return TRUE;
}

BOOL DrawIcon(HDC hDC, int x, int y, HICON hIcon) {
    if (hDC == nullptr || Layer() == nullptr)
        return FALSE;
    Layer()->DrawIcon(hDC, x, y, IconFile(hIcon));
    return TRUE;
}
