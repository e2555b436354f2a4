// What LibreOffice sessions of ours that were killed leave behind, cleared at the next start.
#pragma once

#include <string>

namespace platform::office {

// LibreOffice's control pipes for our user in /tmp: a socket that nobody listens on any more, left
// by a LibreOffice that was killed, is removed. Young ones are left alone, as a LibreOffice just
// starting has bound its socket an instant before it listens.
void ClearDeadControlPipes();
// The path of the control pipe that LibreOffice makes for a pipe name.
std::string ControlPipePath(const std::string& pipeName);
// Removes the control pipe at the path when it is a socket of ours.
void RemoveControlPipe(const std::string& path);

// Temporary profiles under the folder whose lock file nobody holds any more are removed.
void ClearDeadTemporaryProfiles(const std::string& folder);
// The name that temporary profiles start with, and the lock file that each holds while in use.
inline constexpr const char* kTemporaryProfilePrefix = "pagecast-profile-";
inline constexpr const char* kTemporaryProfileLock = ".lock";

} // namespace platform::office
