// SPDX-License-Identifier: AGPL-3.0-or-later
// Whether a profile folder can be given to LibreOffice as ours.
#pragma once

#include <string>

namespace platform::office {

enum class ProfileState {
    Usable,  // absent, or a folder tree that is all ours with no symbolic link in it
    Removed, // something of ours that is no profile (a link, a file, a tree with links): removed
    Foreign, // holds something of another user, or cannot be read: left alone
};

// Looks at the folder without following links, and removes what is ours but unusable, so that
// LibreOffice makes a fresh profile there.
ProfileState CheckProfile(const std::string& folder);
// Removes a profile of ours entirely; false when something is left.
bool RemoveProfile(const std::string& folder);

} // namespace platform::office
