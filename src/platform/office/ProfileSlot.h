// A LibreOffice user profile for one process at a time.
#pragma once

#include "platform/Termination.h"

#include <memory>
#include <string>

namespace platform::office {

// Takes the first free one of a few persistent profiles under the user's cache folder, each held
// by a file lock for as long as the slot lives, so that a warm profile is reused. When all are
// busy, or the cache folder cannot be used, a fresh profile in the temporary folder is made and
// removed again when the slot ends. A persistent profile that holds anything of another user is
// passed over and left as it is; a link in its place, or links in it, are removed first.
class ProfileSlot {
public:
    ProfileSlot();
    ~ProfileSlot();
    ProfileSlot(const ProfileSlot&) = delete;
    ProfileSlot& operator=(const ProfileSlot&) = delete;

    // The profile folder, absolute; empty when none could be had.
    const std::string& folder() const { return m_folder; }
    // Empties the profile, so that LibreOffice makes it anew; for a profile that LibreOffice
    // cannot start on. False when it could not be emptied.
    bool Rebuild();

private:
    std::string m_folder;
    int m_lockFd = -1;
    bool m_temporary = false;
    // A temporary profile is removed when the process is told to end.
    std::unique_ptr<platform::TerminationCleanup> m_onTermination;
};

// How many persistent profiles there are.
inline constexpr int kPersistentProfiles = 4;

} // namespace platform::office
