// SPDX-License-Identifier: AGPL-3.0-or-later
// The parser program, pagecast-parser: a small program of ours that reads one stranger's file for
// the program. Started afresh for each file, it holds itself to a memory limit, confines itself
// before it reads a byte of the file (Landlock: the file and its output alone; seccomp: no
// socket, no program) and runs one task. This side starts it; it lies beside the executable, or
// in ../lib/pagecast beside it, as the program's modules do.
#pragma once

#include "platform/kernel/BoundedRun.h"

#include <chrono>
#include <cstddef>
#include <string>

namespace platform {

constexpr const char* kParserProgramName = "pagecast-parser";

// The program's path, looked for once; empty where it is in neither place.
const std::string& ParserProgramPath();

// Each runs the parser at most `limit` (zero: none), allowed to map `memory` bytes beyond what it
// maps when it starts; Failed, traced, where it cannot be found.
//
// The package check over the private copy named `name` in `folder`, a folder that holds it alone,
// where it is rewritten; Done when the document may be opened.
BoundedOutcome RunPackageCheckParser(int folder, const std::string& name,
                                     std::chrono::milliseconds limit, std::size_t memory);
// The count the page tree of the PDF open at `pdf` states, written to `answer` as an int; Done
// when a count was written.
BoundedOutcome RunPageCountParser(int pdf, int answer, std::chrono::milliseconds limit,
                                  std::size_t memory);

// What the parser is told: its task, by one of these names, the bytes it may map beyond its own
// and the process that started it, whose end ends it; then, for the package check, the copy's
// name. Its descriptors: the folder or the PDF, then the answer.
constexpr const char* kPackageCheckTask = "package-check";
constexpr const char* kPageCountTask = "page-count";
constexpr int kParserDocumentFd = 3;
constexpr int kParserAnswerFd = 4;

} // namespace platform
