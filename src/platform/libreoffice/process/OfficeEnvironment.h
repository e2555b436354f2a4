// SPDX-License-Identifier: AGPL-3.0-or-later
// The environment our LibreOffice starts with.
#pragma once

#include <string>
#include <vector>

namespace platform::office {

// Our environment as "NAME=value" entries, with FONTCONFIG_FILE naming the font table when there
// is one (replacing any of the caller's), for the LibreOffice process.
std::vector<std::string> OfficeEnvironment();

} // namespace platform::office
