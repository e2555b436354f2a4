// SPDX-License-Identifier: AGPL-3.0-or-later
#include "job/IntermediatePdf.h"

#include "platform/kernel/FileApi.h"
#include "platform/kernel/Tick.h"

#include <cwchar>

namespace {
// Far more than concurrent jobs could ever take; bounds the search in a folder full of names.
constexpr int kMaxAttempts = 4096;
} // namespace

std::wstring IntermediatePdfName(const std::wstring& tempFolder, unsigned long tick) {
    wchar_t name[16];
    std::swprintf(name, sizeof(name) / sizeof(name[0]), L"%.8lX.pdf", tick & 0xFFFFFFFFUL);
    return tempFolder + name;
}

std::wstring ReserveIntermediatePdf(const std::wstring& tempFolder) {
    const DWORD tick = GetTickCount();
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        const std::wstring path =
            IntermediatePdfName(tempFolder, tick + static_cast<DWORD>(attempt));
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return path;
        }
        // Only a taken name is worth another try; any other failure is the exporter's to meet.
        if (GetLastError() != ERROR_FILE_EXISTS)
            return path;
    }
    return IntermediatePdfName(tempFolder, tick);
}

void ReleaseUnusedIntermediatePdf(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) &&
        data.nFileSizeHigh == 0 && data.nFileSizeLow == 0)
        DeleteFileW(path.c_str());
}
