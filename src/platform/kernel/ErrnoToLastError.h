// SPDX-License-Identifier: AGPL-3.0-or-later
// How the platform's file functions turn a POSIX error into the thread's last-error code.
#pragma once

namespace platform {

void SetLastErrorFromErrno(int error);

} // namespace platform
