#include "platform/libreoffice/process/ProfileSlot.h"

#include "platform/kernel/TempPath.h"
#include "platform/libreoffice/process/ControlPipe.h"
#include "platform/libreoffice/process/KeptProfile.h"
#include "platform/libreoffice/process/OfficeKeep.h"
#include "platform/libreoffice/process/ProfileCheck.h"
#include "platform/libreoffice/process/TemporaryProfiles.h"
#include "platform/libreoffice/process/WaitTimes.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform::office {
namespace {

constexpr auto kEndingPoll = std::chrono::milliseconds(5);

std::string CacheFolder() {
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
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           ::chmod(folder.c_str(), 0700) == 0;
}

// The lock file's owner is us, and the profile holds nothing of another user's.
bool IsOurs(int lockFd, const std::string& folder) {
    struct stat st;
    return ::fstat(lockFd, &st) == 0 && st.st_uid == ::geteuid() &&
           CheckProfile(folder) != ProfileState::Foreign;
}

// LibreOffice has made the profile: a start on it costs no more than any other.
bool IsMade(const std::string& folder) {
    struct stat st;
    return ::lstat((folder + "/user").c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsEnding(int lockFd) {
    char mark[sizeof kEndingMark] = {};
    return ::pread(lockFd, mark, sizeof kEndingMark - 1, 0) ==
               static_cast<ssize_t>(sizeof kEndingMark - 1) &&
           std::string_view(mark) == kEndingMark;
}

} // namespace

ProfileSlot::ProfileSlot() {
    const std::string cache = CacheFolder();
    const std::string root = cache.empty() ? std::string() : cache + "/pagecast";
    if (root.empty() || !MakePrivateFolder(root) || !(TakeKept(root) || TakePersistent(root)))
        TakeTemporary();
}

bool ProfileSlot::TakeKept(const std::string& root) {
    AdoptedProfile adopted;
    if (OfficeKeepTime().count() == 0 || !AdoptKeptProfile(root, adopted))
        return false;
    m_folder = adopted.folder;
    m_lockFd = adopted.lock;
    m_adoptedControl = adopted.control;
    m_kept = adopted.kept;
    return true;
}

int ProfileSlot::TakeAdopted(KeptOfficeRecord& kept) {
    kept = m_kept;
    return std::exchange(m_adoptedControl, -1);
}

void ProfileSlot::MarkKept() {
    if (persistent()) {
        ::ftruncate(m_lockFd, 0);
        ::pwrite(m_lockFd, kKeptMark, sizeof kKeptMark - 1, 0);
    }
}

std::string ProfileSlot::KeeperSocket() const {
    return m_folder + kKeeperSocketSuffix;
}

bool ProfileSlot::TakePersistent(const std::string& root) {
    struct Slot {
        int fd = -1;
        std::string folder;
    };
    std::vector<Slot> ending;
    Slot fresh; // the first free slot whose profile LibreOffice has not made yet
    const auto take = [&](Slot& slot) {
        ::ftruncate(slot.fd, 0); // no longer ending
        m_lockFd = std::exchange(slot.fd, -1);
        m_folder = slot.folder;
        for (const Slot& other : ending) {
            if (other.fd >= 0)
                ::close(other.fd);
        }
        if (fresh.fd >= 0)
            ::close(fresh.fd);
        return true;
    };
    for (int number = 0; number < kPersistentProfiles; ++number) {
        const std::string lock = root + "/profile-" + std::to_string(number) + ".lock";
        Slot slot{::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600),
                  root + "/profile-" + std::to_string(number)};
        if (slot.fd < 0)
            continue;
        if (::flock(slot.fd, LOCK_EX | LOCK_NB) != 0) {
            if (IsEnding(slot.fd))
                ending.push_back(slot);
            else
                ::close(slot.fd);
        } else if (!IsOurs(slot.fd, slot.folder)) {
            ::close(slot.fd);
        } else if (IsMade(slot.folder)) {
            return take(slot);
        } else if (fresh.fd < 0) {
            fresh = slot;
        } else {
            ::close(slot.fd);
        }
    }
    // A new profile starts as fast as a made one, so the LibreOffice of another one that is still
    // finishing is only waited for when there is no other; it ends within its grace, waited for
    // with some seconds to spare.
    if (fresh.fd >= 0)
        return take(fresh);
    const auto deadline =
        std::chrono::steady_clock::now() + EndingGrace() + std::chrono::seconds(5);
    while (!ending.empty() && std::chrono::steady_clock::now() < deadline) {
        for (auto slot = ending.begin(); slot != ending.end();) {
            if (::flock(slot->fd, LOCK_EX | LOCK_NB) == 0) {
                if (IsOurs(slot->fd, slot->folder))
                    return take(*slot);
            } else if (IsEnding(slot->fd)) {
                ++slot;
                continue;
            }
            ::close(slot->fd); // another conversion has it, or it cannot be ours
            slot = ending.erase(slot);
        }
        std::this_thread::sleep_for(kEndingPoll);
    }
    for (const Slot& slot : ending)
        ::close(slot.fd);
    return false;
}

void ProfileSlot::TakeTemporary() {
    const std::string& folder = SystemTempFolder();
    ClearDeadTemporaryProfiles(folder);
    std::string pattern = folder + "/" + kTemporaryProfilePrefix + "XXXXXX";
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

void ProfileSlot::MarkEnding() {
    if (persistent())
        ::pwrite(m_lockFd, kEndingMark, sizeof kEndingMark - 1, 0);
}

bool ProfileSlot::Rebuild() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder, error)) {
        if (entry.path().filename() == kTemporaryProfileLock)
            continue;
        if (!RemoveProfile(entry.path().string()))
            return false;
    }
    return !error;
}

ProfileSlot::~ProfileSlot() {
    if (m_adoptedControl >= 0)
        ::close(m_adoptedControl); // its keeper ends the LibreOffice nobody took
    m_onTermination.reset();
    if (m_temporary) {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    if (m_lockFd >= 0)
        ::close(m_lockFd); // releases the lock
}

} // namespace platform::office
