// SPDX-License-Identifier: AGPL-3.0-or-later
// The cores this process may use: those it may run on, within the CPU quota of its control group.
// A container's count of the machine's CPUs is the host's, and work sized by it would wait for
// cores it cannot have.
#pragma once

#include <optional>
#include <string>

namespace platform {

// The cores a quota grants, rounded up, from the text of a cgroup v2 cpu.max ("max 100000" none,
// "150000 100000" two) or of cgroup v1's quota and period ("-1" none); none where it grants no
// bound.
std::optional<unsigned> QuotaCores(const std::string& cpuMax);
std::optional<unsigned> QuotaCores(long long quota, long long period);

// The tightest quota of the control groups that `groups` (the text of /proc/self/cgroup) names,
// and of those above them, in the hierarchies mounted under `root`: cgroup v2's cpu.max at
// `root` itself, v1's quota and period under `root`/cpu or `root`/cpu,cpuacct.
std::optional<unsigned> QuotaOfGroups(const std::string& groups, const std::string& root);

// The cores this process may run on (its affinity), no more than the tightest quota of its
// control group and those above it; at least 1.
unsigned UsableCores();

} // namespace platform
