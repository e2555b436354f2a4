// SPDX-License-Identifier: AGPL-3.0-or-later
// Runs a program as a child process and collects what it printed and its exit status.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

struct ProgramRun {
    int exitCode = -1; // the exit status, or -1 when it did not exit normally
    int signal = 0;    // the signal that ended it, when one did
    std::string standardOutput;
    std::string standardError;
    bool outputHeldOpen = false; // something the program left behind kept its output open
    // The largest resident size of the program and the processes it waited for, each on its own.
    long largestResidentKilobytes = 0;
};

// The exit status that a process ending with a result code shows: the code's low byte.
constexpr int ExitStatusOf(int result) {
    return result & 0xFF;
}

// The child's environment: the test's own, less `unset`, with `set` added.
struct ProgramEnvironment {
    std::vector<std::string> unset;
    std::vector<std::pair<std::string, std::string>> set;
    std::string workingFolder = {}; // the child's current folder; empty for the test's own
};

// A program running in the background, its output collected by a thread of the test.
class ChildProgram {
public:
    ChildProgram(const std::vector<std::string>& arguments, const ProgramEnvironment& environment);
    ~ChildProgram(); // kills the child if it still runs
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    pid_t pid() const { return m_pid; }
    void Kill(int signal);
    // Waits for the child to end; past the limit it is killed, and the run says so.
    ProgramRun Wait(std::chrono::seconds limit = std::chrono::seconds(300));
    bool TimedOut() const { return m_timedOut; }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
    bool m_timedOut = false;
};

ProgramRun RunProgram(const std::vector<std::string>& arguments,
                      const ProgramEnvironment& environment = {});

// Polls the condition until it holds, or the limit passes; whether it held.
bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds limit);

// Processes whose command line contains the text, other than the test itself.
std::vector<pid_t> ProcessesWithCommandLine(const std::string& text);
// The processes whose parent is the process.
std::vector<pid_t> ChildrenOf(pid_t parent);
