// Windows gives every user a private temporary folder. Here the shared system folder
// ($TMPDIR, else /tmp) holds one folder per user, made with mode 0700 and used only when it is
// a real folder that belongs to the user and that nobody else can enter, so that another user
// cannot plant files or links in it.
#include "platform/kernel/TempPath.h"

#include "platform/kernel/PathSeparator.h"
#include "platform/kernel/Utf8.h"

#include <cerrno>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string SystemTempFolder() {
    const char* fromEnvironment = std::getenv("TMPDIR");
    std::string folder =
        fromEnvironment != nullptr && *fromEnvironment == '/' ? fromEnvironment : "/tmp";
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

bool IsPrivateFolder(const std::string& folder) {
    struct stat st;
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

} // namespace

DWORD GetTempPathW(DWORD bufferLength, LPWSTR buffer) {
    const std::string folder = SystemTempFolder() + "/user-" + std::to_string(::geteuid());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    if (!IsPrivateFolder(folder)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    const std::wstring path = platform::FromUtf8(folder) + kPathSeparator;
    // Windows: the length without the terminator, or the size needed with it when too small.
    if (buffer == nullptr || bufferLength < path.size() + 1)
        return static_cast<DWORD>(path.size() + 1);
    std::wmemcpy(buffer, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}
