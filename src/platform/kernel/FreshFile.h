// SPDX-License-Identifier: AGPL-3.0-or-later
// A file written whole under a fresh name and then renamed into place.
#pragma once

#include <functional>
#include <string>

namespace platform {

// Makes the file at `path` anew: `write` fills a new file of mode 0600, made exclusively under a
// fresh name beside the path ("path.XXXXXX"), which is then renamed over the path. Whatever was at
// the path, a file of another user's or a hard or symbolic link, is replaced and never written
// into. Returns 0, or the errno of the failure, after which the fresh name is gone again.
int WriteFreshFile(const std::string& path, const std::function<bool(int fd)>& write);

} // namespace platform
