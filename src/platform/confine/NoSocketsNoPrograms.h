// SPDX-License-Identifier: AGPL-3.0-or-later
// No network and no other program for a process that reads a stranger's file: a seccomp filter
// that refuses it every socket and every program. It holds where Landlock does not.
#pragma once

namespace platform {

// From now on the calling thread and what it starts make no socket of any family (the call
// fails with EAFNOSUPPORT), no io_uring, which could make one beside the call, and start no
// program (execve and execveat fail with EPERM). False when the kernel refused the filter.
bool ForbidSocketsAndPrograms();

} // namespace platform
