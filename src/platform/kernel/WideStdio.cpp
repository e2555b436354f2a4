// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/kernel/WideStdio.h"

#include "platform/kernel/Utf8.h"

std::FILE* _wfopen(const wchar_t* path, const wchar_t* mode) {
    if (path == nullptr || mode == nullptr)
        return nullptr;
    // Descriptors never leak into the processes the program starts.
    return std::fopen(platform::NativePath(path).c_str(), (platform::ToUtf8(mode) + "e").c_str());
}
