// SPDX-License-Identifier: AGPL-3.0-or-later
// The user's persistent profiles under the cache folder: how many there are, and their names. Each
// has a lock file beside it, and the keeper of a kept LibreOffice listens beside it too.
#pragma once

#include "platform/kernel/UsableCores.h"

#include <algorithm>
#include <string>

namespace platform::office {

// The warm profiles, one for each core this process may use and never fewer than four (what a
// small machine's memory holds of kept LibreOffices): as many conversions at once as the cores can
// run each find one of their own, and its LibreOffice with it. Read once.
inline int WarmProfileCount() {
    constexpr int kFewest = 4;
    constexpr int kMost = 256; // beyond, one more LibreOffice gains nothing against its memory
    static const int count = std::clamp(static_cast<int>(platform::UsableCores()), kFewest, kMost);
    return count;
}

// After the warm ones come as many spare ones, numbered on, for conversions at once beyond the
// cores and for a LibreOffice started to replace one that serves its last document. A spare
// profile nobody holds is removed at the next start, so that no more than the warm ones stay.
inline int PersistentProfileCount() {
    return 2 * WarmProfileCount();
}
inline bool IsSpareProfile(int number) {
    return number >= WarmProfileCount();
}

inline std::string PersistentProfileName(int number) {
    return "profile-" + std::to_string(number);
}

inline std::string PersistentProfileFolder(const std::string& root, int number) {
    return root + "/" + PersistentProfileName(number);
}

} // namespace platform::office
