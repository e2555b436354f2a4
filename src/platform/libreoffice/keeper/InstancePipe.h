// SPDX-License-Identifier: AGPL-3.0-or-later
// LibreOffice's single-instance pipe: a socket in /tmp named for its profile, which it removes
// when it ends by its own terminate, and leaves when it is ended by a signal.
#pragma once

#include <ctime>

namespace platform::office {

// Removes the user's single-instance pipes in the control pipe folder that were made at or after
// `since` (seconds since the epoch) and that nobody listens on any more. For a keeper whose
// LibreOffice has just ended: only async-signal-safe calls, as the keeper was forked from a
// program that may have had other threads.
void RemoveDeadInstancePipesSince(std::time_t since);

} // namespace platform::office
