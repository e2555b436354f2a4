// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/profile/ProfileSlot.h"

#include "platform/kernel/TempPath.h"
#include "platform/kernel/Trace.h"
#include "platform/libreoffice/process/OfficeSettings.h"
#include "platform/libreoffice/profile/KeptProfile.h"
#include "platform/libreoffice/profile/PersistentProfiles.h"
#include "platform/libreoffice/profile/ProfileCheck.h"
#include "platform/libreoffice/profile/ProfileLeftovers.h"
#include "platform/libreoffice/profile/TemporaryProfiles.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <optional>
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

// A profile slot's lock file, open and maybe locked; closed with the object unless released.
class SlotLock {
public:
    SlotLock(int fd, std::string folder) : m_fd(fd), m_folder(std::move(folder)) {}
    SlotLock(SlotLock&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1)), m_folder(std::move(other.m_folder)) {}
    SlotLock& operator=(SlotLock&& other) noexcept {
        if (this != &other) {
            Close();
            m_fd = std::exchange(other.m_fd, -1);
            m_folder = std::move(other.m_folder);
        }
        return *this;
    }
    ~SlotLock() { Close(); }

    int fd() const { return m_fd; }
    const std::string& folder() const { return m_folder; }
    int Release() { return std::exchange(m_fd, -1); }

private:
    void Close() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    int m_fd;
    std::string m_folder;
};

// What the persistent slots hold, seen once: the first free one whose profile is made, else the
// first free one whose profile LibreOffice has not made yet, and those whose LibreOffice is
// ending.
struct SlotSurvey {
    std::optional<SlotLock> made;
    std::optional<SlotLock> fresh;
    std::vector<SlotLock> ending;
};

SlotSurvey SurveySlots(const std::string& root) {
    SlotSurvey survey;
    for (int number = 0; number < PersistentProfileCount() && !survey.made; ++number) {
        const std::string lock = PersistentProfileFolder(root, number) + ".lock";
        SlotLock slot(::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600),
                      PersistentProfileFolder(root, number));
        if (slot.fd() < 0)
            continue;
        if (::flock(slot.fd(), LOCK_EX | LOCK_NB) != 0) {
            if (IsEnding(slot.fd()))
                survey.ending.push_back(std::move(slot));
        } else if (!IsOurs(slot.fd(), slot.folder())) {
            continue;
        } else if (IsMade(slot.folder())) {
            survey.made = std::move(slot);
        } else if (!survey.fresh) {
            survey.fresh = std::move(slot);
        }
    }
    return survey;
}

// The first slot whose ending LibreOffice lets go of it, waited for within its grace and some
// seconds to spare; none when another conversion took them all or the time is up.
std::optional<SlotLock> WaitForAnEndingSlot(std::vector<SlotLock>& ending) {
    const auto deadline =
        std::chrono::steady_clock::now() + EndingGrace() + std::chrono::seconds(5);
    while (!ending.empty() && std::chrono::steady_clock::now() < deadline) {
        for (auto slot = ending.begin(); slot != ending.end();) {
            if (::flock(slot->fd(), LOCK_EX | LOCK_NB) == 0) {
                if (IsOurs(slot->fd(), slot->folder()))
                    return std::move(*slot);
            } else if (IsEnding(slot->fd())) {
                ++slot;
                continue;
            }
            slot = ending.erase(slot); // another conversion has it, or it cannot be ours
        }
        std::this_thread::sleep_for(kEndingPoll);
    }
    return std::nullopt;
}

} // namespace

ProfileSlot::ProfileSlot(Choice choice) {
    const std::string cache = CacheFolder();
    const std::string root = cache.empty() ? std::string() : cache + "/pagecast";
    const bool rooted = !root.empty() && MakePrivateFolder(root);
    if (choice == Choice::FreePersistent) {
        if (rooted)
            TakePersistent(root, choice);
        return;
    }
    if (!(rooted && TakeKept(root)) && !TakeKeptTemporary() &&
        !(rooted && TakePersistent(root, choice)))
        TakeTemporary();
    if (rooted)
        ClearFreePersistentProfiles(root);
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

bool ProfileSlot::TakeKeptTemporary() {
    AdoptedProfile adopted;
    if (OfficeKeepTime().count() == 0 || !AdoptKeptTemporaryProfile(SystemTempFolder(), adopted))
        return false;
    m_folder = adopted.folder;
    m_temporaryFolder = std::filesystem::path(adopted.folder).parent_path().string();
    m_temporary = true;
    m_lockFd = adopted.lock;
    m_adoptedControl = adopted.control;
    m_kept = adopted.kept;
    RemoveOnTermination();
    return true;
}

int ProfileSlot::TakeAdopted(KeptOfficeRecord& kept) {
    kept = m_kept;
    return std::exchange(m_adoptedControl, -1);
}

void ProfileSlot::MarkKept() {
    if (!keepable())
        return;
    ::ftruncate(m_lockFd, 0);
    ::pwrite(m_lockFd, kKeptMark, sizeof kKeptMark - 1, 0);
    if (m_temporary) {
        m_handedOver = true;
        m_onTermination.reset();
    }
}

std::string ProfileSlot::KeeperSocketFolder() const {
    return std::filesystem::path(m_folder).parent_path().string();
}

std::string ProfileSlot::KeeperSocketName() const {
    return std::filesystem::path(m_folder).filename().string() + kKeeperSocketSuffix;
}

bool ProfileSlot::TakePersistent(const std::string& root, Choice choice) {
    SlotSurvey survey = SurveySlots(root);
    // A new profile starts as fast as a made one, and so does a temporary one: a profile whose
    // LibreOffice is still finishing is only waited for when no other can be had.
    std::optional<SlotLock> chosen = survey.made    ? std::move(survey.made)
                                     : survey.fresh ? std::move(survey.fresh)
                                                    : std::nullopt;
    if (!chosen && choice == Choice::Any) {
        TakeTemporary();
        if (!m_folder.empty())
            return true;
        if (!survey.ending.empty())
            platform::Trace("Every profile is busy and no temporary one can be made: waiting for "
                            "one whose LibreOffice is ending");
        chosen = WaitForAnEndingSlot(survey.ending);
    }
    if (!chosen)
        return false;
    ::ftruncate(chosen->fd(), 0); // no longer ending
    m_folder = chosen->folder();
    m_lockFd = chosen->Release();
    return true;
}

void ProfileSlot::TakeTemporary() {
    const std::string& folder = SystemTempFolder();
    ClearDeadTemporaryProfiles(folder);
    std::string pattern = folder + "/" + kTemporaryProfilePrefix + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        return;
    m_temporaryFolder = pattern;
    m_folder = pattern + "/" + kTemporaryProfileName;
    m_temporary = true;
    // Held while the profile is in use: a profile whose lock is free was left by a process that
    // was killed, and the next start removes it.
    const std::string lock = m_temporaryFolder + "/" + kTemporaryProfileLock;
    m_lockFd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lockFd >= 0)
        ::flock(m_lockFd, LOCK_EX);
    RemoveOnTermination();
}

void ProfileSlot::RemoveOnTermination() {
    m_onTermination = std::make_unique<platform::TerminationCleanup>([this] {
        std::error_code ignored;
        std::filesystem::remove_all(m_temporaryFolder, ignored);
    });
}

void ProfileSlot::MarkEnding() {
    if (persistent())
        ::pwrite(m_lockFd, kEndingMark, sizeof kEndingMark - 1, 0);
    m_handedOver = false; // not kept after all: it goes with the slot
}

bool ProfileSlot::Rebuild() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder, error)) {
        if (!RemoveProfile(entry.path().string()))
            return false;
    }
    return !error;
}

ProfileSlot::~ProfileSlot() {
    if (m_adoptedControl >= 0)
        ::close(m_adoptedControl); // its keeper ends the LibreOffice nobody took
    m_onTermination.reset();
    if (m_temporary && !m_handedOver) {
        std::error_code ignored;
        std::filesystem::remove_all(m_temporaryFolder, ignored);
    }
    if (m_lockFd >= 0)
        ::close(m_lockFd); // releases the lock
}

} // namespace platform::office
