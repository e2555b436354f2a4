// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/kernel/Module.h"

#include "platform/kernel/ErrnoToLastError.h"
#include "platform/kernel/LastError.h"
#include "platform/kernel/Utf8.h"

#include <cerrno>
#include <cwchar>
#include <string>
#include <unistd.h>

namespace platform {

// The kernel's link to the executable; read with a growing buffer, as paths have no fixed limit.
bool ExecutablePath(std::string& path) {
    std::string buffer(256, '\0');
    for (;;) {
        // readlink adds no terminator and cuts a long path without an error, so the length it
        // returns is the only sign of truncation.
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return false;
        // A result that fills the buffer may have been cut, so it is read again: 256 bytes in a
        // buffer of 256 leads to a second try with 512.
        if (static_cast<std::size_t>(length) < buffer.size()) {
            path.assign(buffer.data(), static_cast<std::size_t>(length));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::vector<std::string> ProgramFileCandidates(const std::string& name,
                                               const std::string& installedFolder) {
    std::string executable;
    if (!ExecutablePath(executable))
        return {};
    // Keeps the trailing slash, so names can be appended directly: "/opt/app/bin/tool" gives
    // "/opt/app/bin/".
    const std::string folder = executable.substr(0, executable.rfind('/') + 1);
    return {folder + name, folder + "../" + installedFolder + "/" + name};
}

} // namespace platform

DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR buffer, DWORD nSize) {
    std::string native;
    if (hModule != nullptr || buffer == nullptr || nSize == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!platform::ExecutablePath(native)) {
        platform::SetLastErrorFromErrno(errno);
        return 0;
    }
    const std::wstring path = platform::FromUtf8(native);
    // Equality is too small as well, since the terminator needs a place: a path of 10 characters
    // with nSize 10 is cut to 9 plus the terminator and returns 10, while nSize 11 takes it whole.
    if (path.size() >= nSize) {
        std::wmemcpy(buffer, path.c_str(), nSize - 1);
        buffer[nSize - 1] = L'\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return nSize;
    }
    std::wmemcpy(buffer, path.c_str(), path.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
}
