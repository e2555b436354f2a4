// LibreOffice's control pipe is a socket in the shared /tmp: whoever can connect to it drives
// LibreOffice as our user. It is used only when it is ours alone.
#pragma once

#include <string>

namespace platform::office {

// Empty when the control pipe at `path` is a socket of the user's that nobody else may connect
// to; else why it is not, in words for the trace.
std::string WhyControlPipeNotPrivate(const std::string& path);

} // namespace platform::office
