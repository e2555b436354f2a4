// SPDX-License-Identifier: AGPL-3.0-or-later
// The user's persistent profiles under the cache folder: how many there are, and their names. Each
// has a lock file beside it, and the keeper of a kept LibreOffice listens beside it too.
#pragma once

#include <string>

namespace platform::office {

inline constexpr int kPersistentProfiles = 4;

inline std::string PersistentProfileFolder(const std::string& root, int number) {
    return root + "/profile-" + std::to_string(number);
}

} // namespace platform::office
