// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/kernel/TempPath.h"

#include "platform/kernel/FolderPrivacy.h"
#include "platform/kernel/PathSeparator.h"
#include "platform/kernel/Trace.h"
#include "platform/kernel/Utf8.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cwchar>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A private folder made earlier in place of the usual one, found again so that runs keep
// sharing one (and clearing what dead ones left in it); else a new one.
std::string StandIn(const std::string& system, const std::string& usual) {
    const std::string prefix = usual.substr(system.size() + 1) + ".";
    if (DIR* folder = ::opendir(system.c_str())) {
        std::string found;
        while (const dirent* entry = ::readdir(folder)) {
            const std::string name = entry->d_name;
            if (name.size() == prefix.size() + 6 && name.starts_with(prefix) &&
                platform::WhyNotPrivate(system + "/" + name, false).empty()) {
                found = system + "/" + name;
                break;
            }
        }
        ::closedir(folder);
        if (!found.empty())
            return found;
    }
    std::string made = usual + ".XXXXXX";
    return ::mkdtemp(made.data()) != nullptr ? made : std::string();
}

std::string UserTempFolder() {
    const std::string& system = platform::SystemTempFolder();
    const std::string usual = system + "/user-" + std::to_string(::geteuid());
    if (::mkdir(usual.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    const std::string why = platform::WhyNotPrivate(usual, false);
    if (why.empty())
        return usual;
    // Anybody may make the usual name first: its maker could then read or replace what we put
    // there, so it is passed over rather than used or given up on.
    const std::string standIn = StandIn(system, usual);
    static std::atomic<bool> traced{false};
    if (!traced.exchange(true))
        platform::Trace("the temporary folder %s is not ours alone (%s): using %s", usual.c_str(),
                        why.c_str(), standIn.empty() ? "none, none can be made" : standIn.c_str());
    return standIn;
}

} // namespace

DWORD GetTempPathW(DWORD bufferLength, LPWSTR buffer) {
    const std::string folder = UserTempFolder();
    if (folder.empty()) {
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

namespace platform {

const std::string& SystemTempFolder() {
    static const std::string folder = [] {
        const char* fromEnvironment = std::getenv("TMPDIR");
        std::string found =
            fromEnvironment != nullptr && *fromEnvironment == '/' ? fromEnvironment : "/tmp";
        while (found.size() > 1 && found.back() == '/')
            found.pop_back();
        return found;
    }();
    return folder;
}

} // namespace platform
