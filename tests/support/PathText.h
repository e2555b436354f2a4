// SPDX-License-Identifier: AGPL-3.0-or-later
// Paths put into text that something else reads: a shell's command line, or a URL. The test's
// folders lie wherever the clone does, spaces, percent signs and all.
#pragma once

#include <filesystem>
#include <string>

// The text with every "%" doubled: a path inside a pattern that a printf-like reader formats
// (Ghostscript's output file, ImageMagick's temporary folder).
std::string PercentDoubled(const std::string& text);

// The path as one word of a POSIX shell's command line, whatever it holds.
std::string ShellQuoted(const std::string& text);

// The file URL of an absolute path, percent-encoded as LibreOffice encodes one (everything but
// the characters a path segment may hold as they are), so that it also finds LibreOffice's own
// command line.
std::string FileUrl(const std::filesystem::path& path);
