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
// `environment` what makes nss_wrapper, preloaded, answer from them. False, with the reason
// traced, when the files cannot be written.
bool LendUserEntry(const std::string& folder, std::vector<std::string>& environment);

} // namespace platform::office
