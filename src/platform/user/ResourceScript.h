// The program's resource script, read as the resource compiler reads it: dialog templates, icons,
// the manifest and the version.
#pragma once

#include "platform/kernel/WinTypes.h"

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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
inline constexpr DWORD BS_TYPEMASK = 0xF;
inline constexpr DWORD ES_LEFT = 0x0;
inline constexpr DWORD ES_AUTOHSCROLL = 0x80;
inline constexpr DWORD SS_LEFT = 0x0;
inline constexpr DWORD SS_ETCHEDFRAME = 0x12;
inline constexpr DWORD SS_TYPEMASK = 0x1F;

namespace platform {

struct DialogItemTemplate {
    int id;
    std::wstring windowClass; // "Button", "Edit", "Static"
    std::wstring text;
    int x, y, cx, cy;
    DWORD style;
    DWORD exStyle;
    DWORD helpId;
};

struct DialogTemplate {
    int x, y, cx, cy;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::wstring caption;
    std::wstring menu;
    std::wstring windowClass;
    std::wstring fontName;
    int pointSize = 0;
    int weight = 0;
    int italic = 0;
    int charset = 0;
    std::vector<DialogItemTemplate> items;
};

struct VersionResource {
    std::vector<int> fileVersion;
    std::vector<int> productVersion;
    DWORD fileFlags = 0;
    DWORD fileOs = 0;
    DWORD fileType = 0;
    std::map<std::wstring, std::map<std::wstring, std::wstring>> strings; // block, name, value
    std::vector<int> translation;
};

struct ResourceScript {
    std::wstring language;
    std::map<int, DialogTemplate> dialogs;
    std::map<int, std::string> icons;     // id, file name
    std::map<int, std::string> manifests; // id, file name
    std::map<int, VersionResource> versions;
};

struct ResourceScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads a script with the #define lines of its header; names that neither defines are an error.
ResourceScript ParseResourceScript(std::string_view script, std::string_view header);

} // namespace platform
