// SPDX-License-Identifier: AGPL-3.0-or-later
// A program started afresh under a time limit: what it says, what the limit ends, and which of
// the caller's descriptors it finds.
#include "platform/kernel/BoundedRun.h"

#include "platform/kernel/Pipe.h"
#include "platform/kernel/UniqueFd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace std::chrono_literals;
using platform::BoundedOutcome;
using platform::RunBoundedProgram;

std::string ReadSome(int fd) {
    char got[16];
    const ssize_t length = ::read(fd, got, sizeof got);
    return length > 0 ? std::string(got, static_cast<std::size_t>(length)) : std::string();
}

TEST(BoundedRunTest, AnswersWhatTheProgramSaysAndEndsWhatOutlastsItsTime) {
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::chrono::milliseconds limit;
        BoundedOutcome outcome;
    };
    const Case cases[] = {
        {"success", {"/bin/true"}, 60s, BoundedOutcome::Done},
        {"failure", {"/bin/false"}, 60s, BoundedOutcome::Failed},
        {"no limit", {"/bin/true"}, 0ms, BoundedOutcome::Done},
        {"a crash", {"/bin/sh", "-c", "kill -SEGV $$"}, 60s, BoundedOutcome::Failed},
        {"no such program", {"/nonexistent/program"}, 60s, BoundedOutcome::Failed},
        {"past its time", {"/bin/sleep", "3600"}, 200ms, BoundedOutcome::TimedOut},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunBoundedProgram(c.arguments, {}, c.limit), c.outcome) << c.what;
}

// The descriptors given are found at 3 and 4, in their order, whatever their numbers here; one of
// the caller's that is not given, even one inherited by any program, is not there.
TEST(BoundedRunTest, TheProgramFindsTheDescriptorsGivenAndNoOther) {
    platform::Pipe first;
    platform::Pipe second;
    ASSERT_TRUE(first.valid() && second.valid());
    const platform::UniqueFd stray(::open("/dev/null", O_RDONLY));
    ASSERT_GE(stray.get(), 0);
    const std::string script = "printf one >&3 && printf two >&4 && [ ! -e /proc/self/fd/5 ] && "
                               "[ ! -e /proc/self/fd/" +
                               std::to_string(stray.get()) + " ]";
    // Given in the order opposite to their numbers: neither may overwrite the other on the way.
    EXPECT_EQ(RunBoundedProgram({"/bin/sh", "-c", script}, {second.write(), first.write()}, 60s),
              BoundedOutcome::Done);
    first.CloseWrite();
    second.CloseWrite();
    EXPECT_EQ(ReadSome(second.read()), "one");
    EXPECT_EQ(ReadSome(first.read()), "two");
}

} // namespace
