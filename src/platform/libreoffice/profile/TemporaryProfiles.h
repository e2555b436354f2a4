// SPDX-License-Identifier: AGPL-3.0-or-later
// Temporary profiles, made when every profile of the user's is busy, and what killed runs left of
// them.
#pragma once

#include <string>

namespace platform::office {

// Temporary profiles under the folder whose lock file nobody holds any more are removed.
void ClearDeadTemporaryProfiles(const std::string& folder);
// The name that temporary profiles start with, and the lock file that each holds while in use.
inline constexpr const char* kTemporaryProfilePrefix = "pagecast-profile-";
inline constexpr const char* kTemporaryProfileLock = ".lock";

} // namespace platform::office
