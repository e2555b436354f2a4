// SPDX-License-Identifier: AGPL-3.0-or-later
// The font table of our own LibreOffice: a fontconfig file that binds the office fonts documents
// name to the faces installed here, given to LibreOffice alone through its environment
// (OfficeEnvironment.h).
#pragma once

#include <string>

namespace platform::office {

// The table's file name, beside the program or in ../share/pagecast.
inline constexpr const char* kFontTableName = "fonts.conf";

// The table's path; empty when it is in neither place.
std::string FontTablePath();

} // namespace platform::office
