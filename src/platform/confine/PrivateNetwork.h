// SPDX-License-Identifier: AGPL-3.0-or-later
// A network of its own for a child process: a user and a network namespace in which the process
// keeps its user and group and finds no network but an empty loopback. UNIX sockets in the file
// system still connect it to us.
#pragma once

namespace platform {

class PrivateNetwork {
public:
    // Prepares, in the parent, what entering needs.
    PrivateNetwork();

    // Moves the calling process into a user and network namespace of its own; false when the
    // kernel offers none, and the process is then where it was. Only async-signal-safe calls: it
    // runs between fork and exec. Ends the process if it was moved but could not keep its user.
    bool Enter() const;

    // True when the kernel lets this user make such namespaces, tried once in a child.
    static bool Possible();

private:
    char m_uidMap[32] = {};
    char m_gidMap[32] = {};
};

} // namespace platform
