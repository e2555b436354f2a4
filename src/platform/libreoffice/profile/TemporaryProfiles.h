// SPDX-License-Identifier: AGPL-3.0-or-later
// Temporary profiles, made when every profile of the user's is busy, and what killed runs left of
// them.
#pragma once

#include <string>

namespace platform::office {

// Temporary profiles under the folder whose lock file nobody holds any more are removed.
void ClearDeadTemporaryProfiles(const std::string& folder);
// The name that the folders of temporary profiles start with, the lock file that each holds while
// in use, and the profile in it; the keeper of a LibreOffice kept on it listens beside the profile,
// out of LibreOffice's reach.
inline constexpr const char* kTemporaryProfilePrefix = "pagecast-profile-";
inline constexpr const char* kTemporaryProfileLock = ".lock";
inline constexpr const char* kTemporaryProfileName = "profile";

} // namespace platform::office
