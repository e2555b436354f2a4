// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/kernel/UsableCores.h"

#include "platform/kernel/ControlGroupFiles.h"

#include <algorithm>
#include <cstdlib>
#include <sched.h>
#include <sstream>

namespace platform {
namespace {

// The tightest quota of the control group at `path` under `root` and of those above it.
std::optional<unsigned> TightestQuota(const std::string& root, const std::string& path,
                                      bool version2) {
    // Stays empty until some folder on the way up sets a bound, so no quota at all is distinct
    // from a small one.
    std::optional<unsigned> tightest;
    for (const std::string& folder : GroupFoldersUpward(root, path)) {
        std::optional<unsigned> quota;
        if (version2) {
            quota = QuotaCores(ReadKernelText(folder + "/cpu.max"));
        } else {
            // Empty text leaves these values as they are and text that is not a number stores 0;
            // QuotaCores takes either as no bound.
            long long cfsQuota = -1;
            long long cfsPeriod = 0;
            std::istringstream(ReadKernelText(folder + "/cpu.cfs_quota_us")) >> cfsQuota;
            std::istringstream(ReadKernelText(folder + "/cpu.cfs_period_us")) >> cfsPeriod;
            quota = QuotaCores(cfsQuota, cfsPeriod);
        }
        // A group cannot exceed what those above it are granted, so the smallest bound counts: 4
        // below a parent's 2 gives 2.
        if (quota && (!tightest || *quota < *tightest))
            tightest = quota;
    }
    return tightest;
}

} // namespace

std::optional<unsigned> QuotaOfGroups(const std::string& groupsText, const std::string& root) {
    std::istringstream groups(groupsText);
    std::optional<unsigned> tightest;
    for (std::string line; std::getline(groups, line);) {
        // "hierarchy:controllers:path"; v2 has no controllers.
        const std::size_t first = line.find(':');
        // With no first colon, first + 1 wraps to 0, which is harmless as the line is skipped just
        // below.
        const std::size_t second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            continue;
        // "4:cpu,cpuacct:/a" gives "cpu,cpuacct" and "/a"; later colons stay in the path.
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        std::optional<unsigned> quota;
        if (controllers.empty()) {
            // The commas added around the list below make "cpu" match as a whole name, so "cpuset"
            // or "cpuacct" alone does not.
            quota = TightestQuota(root, path, true);
        } else if (("," + controllers + ",").find(",cpu,") != std::string::npos) {
            // The second mount name is tried only when the first gave no quota.
            for (const char* mount : {"/cpu", "/cpu,cpuacct"}) {
                if (!quota)
                    quota = TightestQuota(root + mount, path, false);
            }
        }
        if (quota && (!tightest || *quota < *tightest))
            tightest = quota;
    }
    return tightest;
}

std::optional<unsigned> QuotaCores(long long quota, long long period) {
    if (quota <= 0 || period <= 0)
        return std::nullopt;
    // Adding period - 1 rounds up: 150000 over 100000 gives 249999 / 100000 = 2, and 50000 gives
    // 1.
    return static_cast<unsigned>(std::max<long long>(1, (quota + period - 1) / period));
}

std::optional<unsigned> QuotaCores(const std::string& cpuMax) {
    std::istringstream text(cpuMax);
    // Read as a word, since it may be "max" instead of a number.
    std::string quota;
    long long period = 0;
    if (!(text >> quota >> period) || quota == "max")
        return std::nullopt;
    char* end = nullptr;
    const long long granted = std::strtoll(quota.c_str(), &end, 10);
    // The whole word must be digits: "150x" stops at the x and gives no bound.
    return end != nullptr && *end == '\0' ? QuotaCores(granted, period) : std::nullopt;
}

unsigned UsableCores() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    // A failed call counts as one core.
    const int affinity = ::sched_getaffinity(0, sizeof(cpus), &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
    unsigned cores = static_cast<unsigned>(std::max(affinity, 1));
    // The quota can only lower the count: 8 cores with a quota of 2 give 2, while 2 cores with a
    // quota of 4 stay 2.
    if (const std::optional<unsigned> quota =
            QuotaOfGroups(ReadKernelText("/proc/self/cgroup"), "/sys/fs/cgroup"))
        cores = std::min(cores, *quota);
    return std::max(cores, 1U);
}

} // namespace platform
