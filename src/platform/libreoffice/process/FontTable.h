// The font table of our own LibreOffice: a fontconfig file that binds the office fonts documents
// name to the faces installed here, given to LibreOffice alone through its environment.
#pragma once

#include <string>
#include <vector>

namespace platform::office {

// The table's file name, beside the program or in ../share/pagecast.
inline constexpr const char* kFontTableName = "fonts.conf";

// The table's path; empty when it is in neither place.
std::string FontTablePath();

// Our environment as "NAME=value" entries, with FONTCONFIG_FILE naming the table when there is
// one (replacing any of the caller's), for the LibreOffice process.
std::vector<std::string> OfficeEnvironment();

} // namespace platform::office
