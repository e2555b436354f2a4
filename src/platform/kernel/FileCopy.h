// SPDX-License-Identifier: AGPL-3.0-or-later
// Copying a file's bytes between open descriptors.
#pragma once

namespace platform {

// Copies everything from `from`'s position to its end into `to`; false on a read or write error.
bool CopyFileContent(int from, int to);

} // namespace platform
