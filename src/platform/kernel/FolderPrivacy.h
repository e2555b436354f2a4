// SPDX-License-Identifier: AGPL-3.0-or-later
// Whether a folder is its user's alone: what Windows' per-user folders are by their security.
#pragma once

#include <string>

namespace platform {

// Empty when the folder is a real folder (not a link) that belongs to the user and that nobody
// else may enter; else why it is not, in words for the trace. With `tighten`, a folder of the
// user's own that others may enter is first closed to them.
std::string WhyNotPrivate(const std::string& folder, bool tighten);
// The same for a wide path, as the program names its folders.
std::wstring WhyNotPrivate(const std::wstring& folder, bool tighten);

} // namespace platform
