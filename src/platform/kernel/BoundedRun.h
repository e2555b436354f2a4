// SPDX-License-Identifier: AGPL-3.0-or-later
// Work on a stranger's file, done in a child process that a time limit ends and a memory limit
// holds: whatever the file makes a library do, the caller gets an answer in time.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

namespace platform {

// A sanitized build's runtime cannot fork a process whose other threads may hold its allocator's
// locks (the office module's UNO threads do): there the work runs in the calling process, without
// the limits, which only the tests see.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kBoundedWorkRunsInProcess = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kBoundedWorkRunsInProcess = true;
#else
constexpr bool kBoundedWorkRunsInProcess = false;
#endif
#else
constexpr bool kBoundedWorkRunsInProcess = false;
#endif

enum class BoundedOutcome {
    Done,     // the work said it succeeded
    Failed,   // it said it failed, ran out of memory or crashed
    TimedOut, // it was killed at the time limit
};

// Runs `work` in a forked child that may map `memory` bytes beyond what this process has mapped
// and lives at most `limit` (zero: no limit). The child shares nothing with the caller but the
// files: what the work should leave behind it writes there. The work must not start threads.
BoundedOutcome RunBounded(const std::function<bool()>& work, std::chrono::milliseconds limit,
                          std::size_t memory);

} // namespace platform
