// SPDX-License-Identifier: AGPL-3.0-or-later
// Reading a number from a command-line argument.
#pragma once

#include <cstdint>

// Skips leading white space, takes one optional sign and the digits up to the first other
// character; no digits give 0, and a value beyond 32 bits gives the nearest limit.
std::int32_t ReadDecimalArgument(const wchar_t* text);
