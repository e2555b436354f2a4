// SPDX-License-Identifier: AGPL-3.0-or-later
// The address of a UNIX socket named in a folder that is held open: the folder's descriptor
// stands in for its path (/proc/self/fd/N/NAME), so the address fits whatever the folder's path,
// and names the very folder held, whatever is renamed around it. Async-signal-safe, for the
// keeper's use after fork.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

namespace platform {

// Fills `address` for the socket `name` in the folder open at `folder`; false when the name does
// not fit or holds a slash.
bool LocalSocketAddressIn(int folder, const char* name, sockaddr_un& address);

} // namespace platform
