// SPDX-License-Identifier: AGPL-3.0-or-later
// LibreOffice knows its user by the user's passwd entry. With one, it names its control pipes
// after the uid and leaves them to the umask (ours: 077); without one (a container run under a
// bare uid) it names them without the uid and opens them to every user, who could then drive it.
// A user without an entry is lent one, for LibreOffice alone, through nss_wrapper.
#pragma once

#include <string>
#include <vector>

namespace platform::office {

// True when the calling user has a passwd entry.
bool HasUserEntry();

// Writes a passwd and a group file naming the calling user into `folder` and adds to
// `environment` what makes nss_wrapper answer from them. False, with the reason traced, when it
// cannot: nss_wrapper is not installed, or the files cannot be written.
bool LendUserEntry(const std::string& folder, std::vector<std::string>& environment);

// The pipe name that reaches the control pipe LibreOffice makes for `name`: our process, without
// an entry, looks for the pipe without the uid; LibreOffice, with the lent one, makes it with it.
std::string PipeNameToReach(const std::string& name);

} // namespace platform::office
