// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/ghostscript/shares/MemoryUse.h"

#include "platform/kernel/ControlGroupFiles.h"

#include <algorithm>
#include <limits>
#include <sstream>

namespace platform::ghostscript {
namespace {

// What memory.max leaves above memory.current in the group at `path` and those above it, at
// their tightest.
std::optional<unsigned long long> GroupMemoryLeft(const std::string& path) {
    // Stays empty until some folder yields both numbers, which keeps "no limit found" apart from
    // 0, a group that is full.
    std::optional<unsigned long long> tightest;
    for (const std::string& folder : platform::GroupFoldersUpward("/sys/fs/cgroup", path)) {
        unsigned long long most = 0;
        unsigned long long current = 0;
        // Where no limit is set, memory.max holds the word "max"; reading it as a number fails and
        // the folder is passed over.
        if ((std::istringstream(platform::ReadKernelText(folder + "/memory.max")) >> most) &&
            (std::istringstream(platform::ReadKernelText(folder + "/memory.current")) >> current)) {
            // Usage can stand above a limit that was lowered later; the unsigned subtraction would
            // then wrap to a huge number.
            const unsigned long long left = most > current ? most - current : 0;
            tightest = std::min(left, tightest.value_or(left));
        }
    }
    return tightest;
}

} // namespace

std::optional<unsigned long long> AvailableInMeminfo(const std::string& meminfo) {
    std::istringstream lines(meminfo);
    for (std::string line; std::getline(lines, line);) {
        unsigned long long kilobytes = 0;
        // 13 is the length of "MemAvailable:"; the extraction skips the padding and stops before
        // "kB", so "MemAvailable:   2048 kB" gives 2048 * 1024 = 2097152.
        if (line.starts_with("MemAvailable:") && (std::istringstream(line.substr(13)) >> kilobytes))
            return kilobytes * 1024;
    }
    return std::nullopt;
}

std::optional<unsigned long long> MemoryLeft() {
    std::optional<unsigned long long> left =
        AvailableInMeminfo(platform::ReadKernelText("/proc/meminfo"));
    std::istringstream groups(platform::ReadKernelText("/proc/self/cgroup"));
    for (std::string line; std::getline(groups, line);) {
        // cgroup v2's one line: "0::path".
        if (!line.starts_with("0::"))
            continue;
        // A group without a limit leaves the machine's figure as it is; without that figure, the
        // group's stands alone.
        if (const auto group = GroupMemoryLeft(line.substr(3)))
            left = std::min(*group, left.value_or(*group));
    }
    return left;
}

unsigned InstancesWithinMemory(unsigned long long limit, std::optional<unsigned long long> left) {
    // No limit becomes the largest value, so that the minimum below needs no case of its own.
    unsigned long long memory = limit > 0 ? limit : std::numeric_limits<unsigned long long>::max();
    if (left)
        memory = std::min(memory, *left);
    const unsigned long long fit = memory / kLeastInstanceMemory;
    // With 300 MB left, 300 / 128 gives 2 instances; with 100 MB the 0 is raised to 1. With
    // neither bound the quotient is past what unsigned holds, so it is clamped before the cast.
    return static_cast<unsigned>(
        std::clamp<unsigned long long>(fit, 1, std::numeric_limits<unsigned>::max()));
}

} // namespace platform::ghostscript
