// SPDX-License-Identifier: AGPL-3.0-or-later
// LibreOffice knows its user by the user's passwd entry. With one, it names its control pipes
// after the uid and leaves them to the umask (ours: 077); without one it names them without the
// uid and opens them to every user, who could then drive it. Confined, LibreOffice may not read
// the system's account files, and where lookups read files only (most container images, and every
// ordinary account here) it could not find its entry: it is always lent one, for LibreOffice
// alone, through nss_wrapper, from a passwd and a group file of its own.
#pragma once

#include <string>
#include <vector>

namespace platform::office {

// True when the calling user has a passwd entry.
bool HasUserEntry();

// Writes a passwd and a group file naming the calling user into `folder` and adds to
// `environment` what makes nss_wrapper answer from them; the library to preload goes into
// `preload`. False, with the reason traced, when it cannot: nss_wrapper is not installed, or the
// files cannot be written.
bool LendUserEntry(const std::string& folder, std::vector<std::string>& environment,
                   std::vector<std::string>& preload);

// The pipe name that reaches the control pipe LibreOffice makes for `name`: our process, without
// an entry, looks for the pipe without the uid; LibreOffice, with the lent one, makes it with it.
std::string PipeNameToReach(const std::string& name);

} // namespace platform::office
