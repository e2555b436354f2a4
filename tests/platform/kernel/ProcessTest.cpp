// SPDX-License-Identifier: AGPL-3.0-or-later
// Ending the process as Windows ends it: no other thread of the process sees anything of the
// process torn down under it, and what was written is not lost.
#include "platform/kernel/Process.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// A library's object that another thread uses for as long as the process runs; torn down, it is
// gone for that thread, as a library's tables are for a thread still in the library.
struct SharedTable {
    std::atomic<int*> entries{new int[16]{}};
    ~SharedTable() {
        delete[] entries.exchange(nullptr);
        // Long enough for the thread below to come to it.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
};

TEST(ExitProcessTest, OtherThreadsNeverSeeTheProcessTornDownAndOutputIsKept) {
    int output[2];
    ASSERT_EQ(::pipe(output), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(output[1], 1);
        static SharedTable table;
        std::thread([] {
            for (;;) {
                volatile int* entries = table.entries.load();
                entries[0] = entries[0] + 1; // a torn-down table ends the process by SIGSEGV
            }
        }).detach();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::printf("written before the end");
        ExitProcess(7);
    }
    ::close(output[1]);
    std::string written;
    char buffer[256];
    for (ssize_t got; (got = ::read(output[0], buffer, sizeof buffer)) > 0;)
        written.append(buffer, static_cast<std::size_t>(got));
    ::close(output[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(written, "written before the end");
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 7);
}

} // namespace
