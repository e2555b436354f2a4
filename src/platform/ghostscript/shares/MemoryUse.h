// SPDX-License-Identifier: AGPL-3.0-or-later
// The memory a rendering may share out over its instances: its own limit, and what the machine
// and this process's control group have left, so that instances are not started into memory
// that is not there.
#pragma once

#include <optional>
#include <string>

namespace platform::ghostscript {

// The least memory an instance is started with: a page at 1024 DPI is drawn in bands within some
// 30 MB, a page of large images takes more.
inline constexpr unsigned long long kLeastInstanceMemory = 128ULL << 20;

// The bytes the machine has left for new work (MemAvailable of /proc/meminfo's text), no more
// than what a memory.max of cgroup v2 leaves above memory.current, of this process's group and
// those above it; none where neither says.
std::optional<unsigned long long> MemoryLeft();

// MemAvailable in the text of /proc/meminfo, in bytes; none where it is not there.
std::optional<unsigned long long> AvailableInMeminfo(const std::string& meminfo);

// The instances that fit into `limit` bytes (0: no limit) and `left` bytes (none: unknown), each
// with the least an instance takes; at least 1.
unsigned InstancesWithinMemory(unsigned long long limit, std::optional<unsigned long long> left);

} // namespace platform::ghostscript
