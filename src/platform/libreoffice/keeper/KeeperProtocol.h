// SPDX-License-Identifier: AGPL-3.0-or-later
// What the owner of a LibreOffice and its keeper (see OfficeKeeper) tell each other, and what the
// keeper of a kept LibreOffice tells the conversion that adopts it. Plain records of fixed size,
// sent whole over a local stream socket; a descriptor travels beside some of them.
#pragma once

#include <cstdint>

namespace platform::office {

// What an adopter needs to know of a kept LibreOffice.
struct KeptOfficeRecord {
    char pipeName[64] = {};          // its private UNO pipe, ended by a NUL
    std::int32_t documents = 0;      // the documents it has served
    std::int32_t exchangesFiles = 0; // it reaches no file of ours: documents pass its profile
    std::uint64_t startedAs = 0;     // what it was started with (LibreOfficeProcess::StartedAs)
    char walls[192] = {};            // the walls seen around it, in words, ended by a NUL
};

// From the owner to the keeper; the owner then closes its connection.
struct KeeperOrder {
    enum Kind : std::int32_t { End = 1, Keep = 2 };
    std::int32_t kind = End;
    // End: LibreOffice has agreed to end; killed if it still runs after `graceMilliseconds`.
    // Keep: LibreOffice waits idle for an adopter for `idleMilliseconds`, then is asked to end
    // (SIGTERM) and killed after the grace. A listening socket, bound at `socketName` in a
    // folder, comes beside the order with the folder; its first connection of our user becomes
    // the new owner. Where `folderName` is given (the folder's own name), the folder goes with
    // everything in it once LibreOffice has ended idle: a temporary profile's, which nobody
    // else would remove.
    std::int64_t graceMilliseconds = 0;
    std::int64_t idleMilliseconds = 0;
    KeptOfficeRecord kept;
    char socketName[64] = {};
    char folderName[64] = {};
};

// What a profile's lock file holds while its LibreOffice waits idle to be adopted, and while it is
// ending; and where its keeper listens for the adopter: beside the profile, out of LibreOffice's
// reach.
inline constexpr char kKeptMark[] = "kept";
inline constexpr char kEndingMark[] = "ending";
inline constexpr const char* kKeeperSocketSuffix = ".keeper";

// From the keeper to an adopter: the record, with the profile's lock beside it. From the keeper to
// whoever owns LibreOffice when it ends: its wait status, an int32.

} // namespace platform::office
