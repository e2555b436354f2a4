// SPDX-License-Identifier: AGPL-3.0-or-later
// Work in a child process under a time and a memory limit: what it says, and what the limits end.
#include "platform/kernel/BoundedRun.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using platform::BoundedOutcome;
using platform::RunBounded;

// 256 shifted by 20 bits is 268,435,456 bytes, or 256 MiB.
constexpr std::size_t kMemory = 256u << 20;

TEST(BoundedRunTest, AnswersWhatTheWorkSaysAndEndsWhatOutlastsItsTime) {
    EXPECT_EQ(RunBounded([] { return true; }, 60s, kMemory), BoundedOutcome::Done);
    EXPECT_EQ(RunBounded([] { return false; }, 60s, kMemory), BoundedOutcome::Failed);
    // An exception of any type counts as failure, the same as returning false, and does not reach
    // the caller.
    EXPECT_EQ(RunBounded([]() -> bool { throw 1; }, 60s, kMemory), BoundedOutcome::Failed);
    // This has to come before the endless work: run in the test's own process without limits, it
    // would never return.
    if (platform::kBoundedWorkRunsInProcess)
        GTEST_SKIP() << "a sanitized build runs the work without its limits";
    EXPECT_EQ(RunBounded(
                  [] {
                      for (;;)
                          std::this_thread::sleep_for(1h);
                      return true;
                  },
                  200ms, kMemory),
              BoundedOutcome::TimedOut);
    // Zero switches the time limit off; it does not mean a deadline that has already passed.
    EXPECT_EQ(RunBounded([] { return true; }, 0ms, kMemory), BoundedOutcome::Done) << "no limit";
}

TEST(BoundedRunTest, WorkThatWantsMoreMemoryThanItMayHaveFails) {
    if (platform::kBoundedWorkRunsInProcess)
        GTEST_SKIP() << "a sanitized build runs the work without its limits";
    EXPECT_EQ(RunBounded(
                  [] {
                      // Asks for 1 GiB, four times the limit, and writes every byte. The work
                      // would answer true if it got the memory, so Failed can only come from the
                      // limit.
                      std::vector<char> huge(4 * kMemory, 'x');
                      return huge.back() == 'x';
                  },
                  60s, kMemory),
              BoundedOutcome::Failed);
}

} // namespace
