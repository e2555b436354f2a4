// Runs a program as a child process and collects what it printed and its exit status.
#pragma once

#include <string>
#include <vector>

struct ProgramRun {
    int exitCode = -1; // the exit status, or -1 when it did not exit normally
    std::string standardOutput;
    std::string standardError;
};

// The environment is the test's own, less the variables named in `unset`.
ProgramRun RunProgram(const std::vector<std::string>& arguments,
                      const std::vector<std::string>& unset = {});
