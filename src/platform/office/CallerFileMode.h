// LibreOffice runs with a private umask; the files it writes for the caller get the caller's.
#pragma once

#include <string>

namespace platform::office {

// Whether a file is there now (without following a final symbolic link).
bool FileExists(const std::string& path);
// Gives a file that LibreOffice has just created the mode that the caller's umask gives a new
// file, as if the caller had created it. A link or another user's file is left alone.
void GiveCallerMode(const std::string& path);

} // namespace platform::office
