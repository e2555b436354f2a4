// SPDX-License-Identifier: AGPL-3.0-or-later
// Work on a stranger's file, done by a program of ours started afresh, which a time limit ends:
// whatever the file makes a library do, the caller gets an answer in time. Nothing of the caller
// runs in the child: it is made and replaced by the program at once (posix_spawn), so the other
// threads of the caller (the office module's UNO threads) and the locks they hold play no part.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace platform {

enum class BoundedOutcome {
    Done,     // the program said it succeeded (exit status 0)
    Failed,   // it said it failed, could not be started (traced), ran out of memory or crashed
    TimedOut, // it was killed at the time limit
};

// Runs the program at `arguments[0]` with the arguments and this process's environment, at most
// `limit` (zero: no limit). It inherits standard input, output and error, and `descriptors`, as
// 3, 4, ... in their order; no other descriptor, no blocked or ignored signal. It stays in this
// process's group, so that whoever ends the group ends it too.
BoundedOutcome RunBoundedProgram(const std::vector<std::string>& arguments,
                                 const std::vector<int>& descriptors,
                                 std::chrono::milliseconds limit);

} // namespace platform
