// SPDX-License-Identifier: AGPL-3.0-or-later
// A private folder of our own that starts empty: what a killed LibreOffice left in it goes.
#pragma once

#include <string>

namespace platform::office {

// Makes the folder (mode 0700) where it is missing, and removes whatever it holds, without
// touching the folder itself when it is empty already, which is the rule.
void MakeEmptyFolder(const std::string& folder);

} // namespace platform::office
