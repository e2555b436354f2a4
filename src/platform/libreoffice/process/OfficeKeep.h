// SPDX-License-Identifier: AGPL-3.0-or-later
// Keeping a LibreOffice for the next document: how long it waits idle, and how many documents it
// serves.
#pragma once

#include <chrono>

namespace platform::office {

// PAGECAST_OFFICE_KEEP in seconds: how long a LibreOffice whose application object has quit waits
// idle under its keeper for the next conversion of the same user, which adopts it. 0, the default,
// and anything that does not read as a number of seconds: it ends at quit, as it always did.
std::chrono::seconds OfficeKeepTime();

// The documents one LibreOffice serves before it ends. Its start (about 0.25 s) shared by 50
// documents costs each some 5 ms, a tenth of what loading and exporting a small one takes; more
// would gain little, while what LibreOffice accumulates from document to document (caches, memory
// it does not give back, whatever a hostile document left in it) grows with every one.
inline constexpr int kDocumentsPerOffice = 50;

// What a profile's lock file holds while its LibreOffice waits idle to be adopted, and where its
// keeper listens for the adopter: beside the profile, out of LibreOffice's reach.
inline constexpr char kKeptMark[] = "kept";
inline constexpr const char* kKeeperSocketSuffix = ".keeper";

} // namespace platform::office
