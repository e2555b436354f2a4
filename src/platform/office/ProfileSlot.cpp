/*
 * Claims a profile folder for one LibreOffice and holds it through a file lock. The constructor
 * tries the numbered folders in the user's cache first and falls back to a new temporary one; if
 * that fails as well, the folder name stays empty, which UnoSession::Start takes as failure.
 * Rebuild empties the folder without giving up the claim, and the destructor removes only a
 * temporary folder.
 */
#include "platform/office/ProfileSlot.h"

#include "platform/office/Leftovers.h"
#include "platform/office/ProfileCheck.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::office {
namespace {

std::string CacheFolder() {
    // A relative path is passed over here and for HOME, whose fallback is the user database.
    // HOME=/home/u gives /home/u/.cache.
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && *cache == '/')
        return cache;
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home != '/') {
        const passwd* user = ::getpwuid(::geteuid());
        home = user != nullptr ? user->pw_dir : nullptr;
    }
    return home != nullptr ? std::string(home) + "/.cache" : std::string();
}

bool MakePrivateFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    struct stat st;
    // What now stands at the path decides, not the creation's error. lstat does not follow a final
    // link, so a link in the folder's place is refused.
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           ::chmod(folder.c_str(), 0700) == 0;
}

} // namespace

ProfileSlot::ProfileSlot() {
    const std::string cache = CacheFolder();
    const std::string root = cache.empty() ? std::string() : cache + "/pagecast";
    if (!root.empty() && MakePrivateFolder(root)) {
        for (int slot = 0; slot < kPersistentProfiles; ++slot) {
            const std::string lock = root + "/profile-" + std::to_string(slot) + ".lock";
            const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd < 0)
                continue;
            const std::string folder = root + "/profile-" + std::to_string(slot);
            struct stat st;
            // Does not wait: with slot 0 locked by another process, slot 1 is tried next. The lock
            // is taken before the profile is checked, so no other holder of it is changing the
            // folder meanwhile.
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 &&
                st.st_uid == ::geteuid() && CheckProfile(folder) != ProfileState::Foreign) {
                m_lockFd = fd;
                m_folder = folder;
                return;
            }
            ::close(fd);
        }
    }
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder = tmp != nullptr && *tmp == '/' ? tmp : "/tmp";
    ClearDeadTemporaryProfiles(folder);
    std::string pattern = folder + "/" + kTemporaryProfilePrefix + "XXXXXX";
    // mkdtemp writes the name it chose into the pattern, which then becomes the folder.
    if (::mkdtemp(pattern.data()) == nullptr)
        return;
    m_folder = pattern;
    m_temporary = true;
    // Held while the profile is in use: a profile whose lock is free was left by a process that
    // was killed, and the next start removes it.
    const std::string lock = m_folder + "/" + kTemporaryProfileLock;
    m_lockFd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lockFd >= 0)
        ::flock(m_lockFd, LOCK_EX);
    m_onTermination = std::make_unique<platform::TerminationCleanup>([this] {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    });
}

bool ProfileSlot::Rebuild() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder, error)) {
        // A temporary profile's lock file lies inside the folder. Removing it would leave the held
        // lock on a file that other processes can no longer find by name.
        if (entry.path().filename() == kTemporaryProfileLock)
            continue;
        if (!RemoveProfile(entry.path().string()))
            return false;
    }
    // A folder that cannot be listed skips the loop, so the error is what tells it from an empty
    // one.
    return !error;
}

ProfileSlot::~ProfileSlot() {
    // Goes first because its callback uses this object's folder name.
    m_onTermination.reset();
    if (m_temporary) {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    if (m_lockFd >= 0)
        ::close(m_lockFd); // releases the lock
}

} // namespace platform::office
