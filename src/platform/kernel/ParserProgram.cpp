// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/kernel/ParserProgram.h"

#include "platform/kernel/Module.h"
#include "platform/kernel/Trace.h"

#include <unistd.h>
#include <vector>

namespace platform {

// Finds the parser executable and starts it for one of two tasks, turning a missing program into
// Failed before anything is started. Both run functions get the path through FoundParser, then
// hand RunBoundedProgram the arguments, the descriptors and the time limit. The path sits in a
// static local that is filled once even when threads race, so a search that found nothing is not
// repeated while the process lives.
const std::string& ParserProgramPath() {
    static const std::string path = [] {
        const std::vector<std::string> candidates =
            ProgramFileCandidates(kParserProgramName, "lib/pagecast");
        for (const std::string& candidate : candidates) {
            // Candidates are tried in order, so an executable beside the program wins over the
            // installed one.
            if (::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        return std::string();
    }();
    return path;
}

namespace {

// The parser's path; empty, traced, where it cannot be found.
const std::string& FoundParser(const char* task) {
    const std::string& program = ParserProgramPath();
    if (program.empty())
        Trace("%s cannot be found beside the program or in ../lib/pagecast: %s fails",
              kParserProgramName, task);
    return program;
}

} // namespace

BoundedOutcome RunPackageCheckParser(int folder, const std::string& name,
                                     std::chrono::milliseconds limit, std::size_t memory) {
    const std::string& program = FoundParser("the package check");
    if (program.empty())
        return BoundedOutcome::Failed;
    // The arguments are positional: task, memory, process id, name. getpid runs here, so the id is
    // the starting process's.
    return RunBoundedProgram(
        {program, kPackageCheckTask, std::to_string(memory), std::to_string(::getpid()), name},
        {folder}, limit);
}

BoundedOutcome RunPageCountParser(int pdf, int answer, std::chrono::milliseconds limit,
                                  std::size_t memory) {
    const std::string& program = FoundParser("the page count");
    if (program.empty())
        return BoundedOutcome::Failed;
    // The PDF goes before the answer, the order of kParserDocumentFd and kParserAnswerFd.
    return RunBoundedProgram(
        {program, kPageCountTask, std::to_string(memory), std::to_string(::getpid())},
        {pdf, answer}, limit);
}

} // namespace platform
