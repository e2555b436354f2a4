// SPDX-License-Identifier: AGPL-3.0-or-later
// Finding a persistent profile whose LibreOffice waits idle, kept for the next conversion, and
// adopting that LibreOffice from its keeper.
#pragma once

#include "platform/libreoffice/keeper/KeeperProtocol.h"

#include <string>

namespace platform::office {

// A LibreOffice adopted with its profile: the profile's folder and its lock (shared with the
// keeper, which holds it until LibreOffice has ended), the keeper's control, and its record. The
// descriptors are the holder's to close.
struct AdoptedProfile {
    std::string folder;
    int lock = -1;
    int control = -1;
    KeptOfficeRecord kept;
};

// Adopts the LibreOffice of the first profile under the root that is marked as kept and whose
// keeper answers; false when there is none.
bool AdoptKeptProfile(const std::string& root, AdoptedProfile& adopted);
// The same among the temporary profiles of ours in the folder (see TemporaryProfiles.h); `folder`
// is then the temporary profile's folder, whose parent holds its lock.
bool AdoptKeptTemporaryProfile(const std::string& temporaryFolder, AdoptedProfile& adopted);

} // namespace platform::office
