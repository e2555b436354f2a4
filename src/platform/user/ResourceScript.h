// SPDX-License-Identifier: AGPL-3.0-or-later
// The program's resource script, read as the resource compiler reads it: dialog templates, icons,
// the manifest and the version.
#pragma once

#include "platform/kernel/WinTypes.h"

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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
