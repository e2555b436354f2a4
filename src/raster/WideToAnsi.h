// SPDX-License-Identifier: AGPL-3.0-or-later
// The one conversion from wide to narrow text: arguments for Ghostscript.
#pragma once

#include <string>

// The text in the ANSI code page; empty for a null pointer and on any failure.
std::string WideToAnsi(const wchar_t* text);
