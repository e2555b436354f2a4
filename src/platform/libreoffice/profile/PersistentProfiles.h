// SPDX-License-Identifier: AGPL-3.0-or-later
// The user's persistent profiles under the cache folder: how many there are, and their names. Each
// has a lock file beside it, and the keeper of a kept LibreOffice listens beside it too.
#pragma once

#include <string>

namespace platform::office {

inline constexpr int kPersistentProfiles = 4;

inline std::string PersistentProfileName(int number) {
    return "profile-" + std::to_string(number);
}

inline std::string PersistentProfileFolder(const std::string& root, int number) {
    return root + "/" + PersistentProfileName(number);
}

} // namespace platform::office
