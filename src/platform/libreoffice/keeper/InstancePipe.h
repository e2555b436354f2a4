// SPDX-License-Identifier: AGPL-3.0-or-later
// LibreOffice's pipes' folder, and its single-instance pipe: a socket in /tmp named for its
// profile, which it removes when it ends by its own terminate, and leaves when it is ended by a
// signal.
#pragma once

#include <ctime>

namespace platform::office {

// Where LibreOffice makes its pipes, control and single-instance alike.
inline constexpr const char* kControlPipeFolder = "/tmp";

// True when the socket at the path refuses a connection: nobody listens on it any more. Only
// async-signal-safe calls.
bool NobodyListensOn(const char* path);

// Removes the user's single-instance pipes in the control pipe folder that were made at or after
// `since` (seconds since the epoch) and that nobody listens on any more. For a keeper whose
// LibreOffice has just ended: only async-signal-safe calls, as the keeper was forked from a
// program that may have had other threads.
void RemoveDeadInstancePipesSince(std::time_t since);

} // namespace platform::office
