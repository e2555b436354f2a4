// SPDX-License-Identifier: AGPL-3.0-or-later
// The walls the parser program puts up around itself before it reads a stranger's file: a
// memory limit, Landlock (the file and its output alone) and seccomp (no socket, no program).
#pragma once

#include <cstddef>
#include <string>

namespace platform::parser {

// What one task of the parser may reach besides what every task does; either may be empty.
struct ParserReach {
    const char* task;      // the task, as the trace names it
    const char* reachable; // what Landlock leaves it, as the trace names it
    std::string readable;  // a file read
    std::string writable;  // a folder read and written
};

// The package check's: the current folder, which holds the copy alone (the parser's folder is
// made the folder given it).
ParserReach PackageCheckReach();
// The page count's: the PDF it was given, by the name that leads to that very file.
ParserReach PageCountReach();

// Holds the process to `bytes` of address space beyond what it has mapped now (its libraries and
// what it has loaded), or to the limit it was started with where that is lower.
void HoldMemoryTo(std::size_t bytes);

// Confines the process from now on to the reach, the character set converters of the C library,
// the time zone and its own entries of /proc, and refuses it sockets and programs. Where the kernel
// lacks Landlock or seccomp the task runs without that wall, as the engines do; the trace says
// which walls stand.
void Confine(const ParserReach& reach);

} // namespace platform::parser
