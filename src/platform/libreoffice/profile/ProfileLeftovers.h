// SPDX-License-Identifier: AGPL-3.0-or-later
// What a conversion whose LibreOffice was ended in the middle (killed, crashed) leaves in its
// profile: the documents copied in for it, the PDF it was writing, that PDF's lock file and the
// temporary file LibreOffice writes first.
#pragma once

#include <string>

namespace platform::office {

// Where documents are copied into a profile for its LibreOffice (see DocumentExchange).
std::string ExchangeFolder(const std::string& profileFolder);

// Removes them from the profile, on which no LibreOffice runs.
void RemoveWhatConversionsLeft(const std::string& profileFolder);

// Removes them from each of the user's persistent profiles under the root that nobody holds, so
// that nothing a killed run left outlasts the next run, whichever profile that one takes; a spare
// profile nobody holds is removed whole.
void ClearFreePersistentProfiles(const std::string& root);

} // namespace platform::office
