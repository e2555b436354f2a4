// SPDX-License-Identifier: AGPL-3.0-or-later
// The files in which the kernel states a process's control group and its limits: read whole, and
// walked from the group up to the root, as each group above it may hold a tighter limit.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The whole text of a small file of the kernel's (/proc, /sys); empty where it cannot be read.
std::string ReadKernelText(const std::string& path);

// The folders under `root` of the control group at `path` (as /proc/self/cgroup names it) and of
// each group above it, the root's own last.
std::vector<std::string> GroupFoldersUpward(const std::string& root, std::string path);

} // namespace platform
