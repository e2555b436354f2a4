// SPDX-License-Identifier: AGPL-3.0-or-later
// What a brand-new LibreOffice profile holds before LibreOffice first starts on it.
#pragma once

#include <string>

namespace platform::office {

// A LibreOffice starting on a new profile pays twice: it runs its graphics self-tests (some three
// seconds) until the profile records that this version has started before, and it restarts itself
// once after making the profile's extension folder for this build. A profile folder without a
// user folder gets both records now, as LibreOffice itself writes them, so that its first start
// costs what any other start costs. Nothing happens to a profile that exists; a record that
// cannot be written only leaves that start slower.
void SeedNewProfile(const std::string& folder);

} // namespace platform::office
