// SPDX-License-Identifier: AGPL-3.0-or-later
// A LibreOffice user profile for one process at a time.
#pragma once

#include "platform/kernel/Termination.h"
#include "platform/libreoffice/keeper/KeeperProtocol.h"

#include <chrono>
#include <memory>
#include <string>

namespace platform::office {

// Takes a free one of the persistent profiles under the user's cache folder (PersistentProfiles.h),
// each held by a file lock for as long as the slot lives, and by its LibreOffice's keeper until
// that LibreOffice has ended, so that a warm profile is reused: first a free one that exists, then
// a free new one. When none can be had, or the cache folder cannot be used, a fresh profile in the
// temporary folder is made and removed again when the slot ends; only when that cannot be made
// either is a profile whose LibreOffice is ending waited for. A persistent profile that holds
// anything of another user is
// passed over and left as it is; a link in its place, or links in it, are removed first. Where
// LibreOffices are kept for the next document, a profile whose LibreOffice waits idle comes
// first, and its LibreOffice with it, a temporary one's too.
class ProfileSlot {
public:
    // Which profiles may be taken: any, or only a free persistent one without a LibreOffice, for
    // a LibreOffice started to be kept for the next conversion.
    enum class Choice { Any, FreePersistent };
    explicit ProfileSlot(Choice choice = Choice::Any);
    ~ProfileSlot();
    ProfileSlot(const ProfileSlot&) = delete;
    ProfileSlot& operator=(const ProfileSlot&) = delete;

    // The profile folder, absolute; empty when none could be had.
    const std::string& folder() const { return m_folder; }
    // Empties the profile, so that LibreOffice makes it anew; for a profile that LibreOffice
    // cannot start on. False when it could not be emptied.
    bool Rebuild();
    // The lock that holds the profile; -1 for none.
    int lockFd() const { return m_lockFd; }
    // A persistent profile can outlive the slot: its LibreOffice may finish after the slot ends.
    bool persistent() const { return !m_temporary && m_lockFd >= 0; }
    // A profile held by a lock, persistent or temporary, can be handed with its LibreOffice to the
    // keeper for the next conversion.
    bool keepable() const { return m_lockFd >= 0; }
    bool temporary() const { return m_temporary; }
    // Says that the profile's LibreOffice is ending, so that the next conversion waits for it.
    void MarkEnding();

    // A LibreOffice adopted with the profile: its keeper's control, which the caller then owns,
    // and its record; -1 when none came with it.
    int TakeAdopted(KeptOfficeRecord& kept);
    // Says that the profile's LibreOffice waits idle for the next conversion, whose keeper
    // listens at the socket KeeperSocketName() beside the profile, in KeeperSocketFolder(). A
    // temporary profile is then no longer removed with the slot: the conversion that adopts it
    // removes it, or the next start once its LibreOffice has ended.
    void MarkKept();
    std::string KeeperSocketFolder() const;
    std::string KeeperSocketName() const;
    // Where LibreOffice makes its pipes: a folder of the profile.
    std::string PipeFolder() const { return m_folder + "/pipe"; }

private:
    bool TakePersistent(const std::string& root, Choice choice);
    bool TakeKept(const std::string& root);
    bool TakeKeptTemporary();
    void TakeTemporary();
    // Removes a temporary profile, with its folder, when the process is told to end.
    void RemoveOnTermination();

    std::string m_folder;
    int m_lockFd = -1;
    bool m_temporary = false;
    std::string m_temporaryFolder; // a temporary profile's folder, which holds its lock
    bool m_handedOver = false;     // a temporary profile kept with its LibreOffice
    int m_adoptedControl = -1;
    KeptOfficeRecord m_kept;
    // A temporary profile is removed when the process is told to end.
    std::unique_ptr<platform::TerminationCleanup> m_onTermination;
};

} // namespace platform::office
