// SPDX-License-Identifier: AGPL-3.0-or-later
// No network for a process, whatever the kernel lacks: a seccomp filter that lets it make UNIX
// sockets alone. It holds where user namespaces are refused (as in containers), and under them.
#pragma once

namespace platform {

// From now on the calling thread and what it starts make no socket of any family but UNIX (the
// call fails with EAFNOSUPPORT), and no io_uring, which could make one beside the call. False
// when the kernel refused the filter. Only async-signal-safe calls: it runs between fork and exec.
bool AllowOnlyLocalSockets();

} // namespace platform
