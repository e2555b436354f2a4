// SPDX-License-Identifier: AGPL-3.0-or-later
// LibreOffice's control pipe is a socket in the shared /tmp: whoever can connect to it drives
// LibreOffice as our user. It is used only when it is ours alone.
#pragma once

#include <string>

namespace platform::office {

// The path of the control pipe that LibreOffice makes for a pipe name.
std::string ControlPipePath(const std::string& pipeName);
// Where a LibreOffice that cannot name its user makes the control pipe for a pipe name: without
// the uid, and open to every user.
std::string UidlessControlPipePath(const std::string& pipeName);
// Removes the control pipe at the path when it is a socket of ours.
void RemoveControlPipe(const std::string& path);
// Our control pipes that killed LibreOffices left: a socket that nobody listens on any more is
// removed. Young ones are left alone, as a LibreOffice just starting has bound its socket an
// instant before it listens.
void ClearDeadControlPipes();

// Empty when the control pipe at `path` is a socket of the user's that nobody else may connect
// to; else why it is not, in words for the trace.
std::string WhyControlPipeNotPrivate(const std::string& path);

} // namespace platform::office
