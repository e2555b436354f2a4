// SPDX-License-Identifier: AGPL-3.0-or-later
// The process's command line, kept and split by the Windows rules.
#pragma once

#include "platform/kernel/WinTypes.h"

#include <string>
#include <vector>

// The arguments the process received, each quoted by the Windows rules where it needs it.
LPWSTR GetCommandLineW();
// Splits a command line by the Windows rules; the array is one block, freed with LocalFree.
LPWSTR* CommandLineToArgvW(LPCWSTR commandLine, int* numArgs);
HLOCAL LocalFree(HLOCAL memory);

namespace platform {

// Called once by the program's entry point with what the operating system passed.
void RecordCommandLine(int argc, char** argv);
// Joins arguments into one command line that CommandLineToArgvW splits back into them.
std::wstring QuoteCommandLine(const std::vector<std::wstring>& arguments);

} // namespace platform
