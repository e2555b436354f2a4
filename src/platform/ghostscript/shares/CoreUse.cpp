// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/ghostscript/shares/CoreUse.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform::ghostscript {
namespace {

// The kernel counts CPU time in ticks of 10 ms; a look of 12 ms sees every CPU tick once.
constexpr std::chrono::milliseconds kLeastLook{12};

std::string ReadText(const std::string& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

long long Now() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

// The tightest quota of the control group at `path` under `root` and of those above it.
std::optional<unsigned> TightestQuota(const std::string& root, std::string path, bool version2) {
    std::optional<unsigned> tightest;
    for (;;) {
        const std::string folder = root + (path == "/" ? "" : path);
        std::optional<unsigned> quota;
        if (version2) {
            quota = QuotaCores(ReadText(folder + "/cpu.max"));
        } else {
            long long cfsQuota = -1;
            long long cfsPeriod = 0;
            std::istringstream(ReadText(folder + "/cpu.cfs_quota_us")) >> cfsQuota;
            std::istringstream(ReadText(folder + "/cpu.cfs_period_us")) >> cfsPeriod;
            quota = QuotaCores(cfsQuota, cfsPeriod);
        }
        if (quota && (!tightest || *quota < *tightest))
            tightest = quota;
        if (path.empty() || path == "/")
            return tightest;
        const std::size_t slash = path.rfind('/');
        path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
    }
}

bool MayRunOn(const cpu_set_t& cpus, unsigned long cpu) {
    return cpu < CPU_SETSIZE && CPU_ISSET(cpu, &cpus);
}

} // namespace

std::optional<unsigned> QuotaOfGroups(const std::string& groupsText, const std::string& root) {
    std::istringstream groups(groupsText);
    std::optional<unsigned> tightest;
    for (std::string line; std::getline(groups, line);) {
        // "hierarchy:controllers:path"; v2 has no controllers.
        const std::size_t first = line.find(':');
        const std::size_t second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        std::optional<unsigned> quota;
        if (controllers.empty()) {
            quota = TightestQuota(root, path, true);
        } else if (("," + controllers + ",").find(",cpu,") != std::string::npos) {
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
    return static_cast<unsigned>(std::max<long long>(1, (quota + period - 1) / period));
}

std::optional<unsigned> QuotaCores(const std::string& cpuMax) {
    std::istringstream text(cpuMax);
    std::string quota;
    long long period = 0;
    if (!(text >> quota >> period) || quota == "max")
        return std::nullopt;
    char* end = nullptr;
    const long long granted = std::strtoll(quota.c_str(), &end, 10);
    return end != nullptr && *end == '\0' ? QuotaCores(granted, period) : std::nullopt;
}

unsigned UsableCores() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int affinity = ::sched_getaffinity(0, sizeof(cpus), &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
    unsigned cores = static_cast<unsigned>(std::max(affinity, 1));
    if (const std::optional<unsigned> quota =
            QuotaOfGroups(ReadText("/proc/self/cgroup"), "/sys/fs/cgroup"))
        cores = std::min(cores, *quota);
    return std::max(cores, 1U);
}

CoreIdleness::CoreIdleness() : m_fd(::open("/proc/stat", O_RDONLY | O_CLOEXEC)) {}

CoreIdleness::~CoreIdleness() {
    if (m_fd >= 0)
        ::close(m_fd);
}

void CoreIdleness::Restart() {
    m_first = Look();
    m_firstNanoseconds = Now();
}

std::optional<CoreIdleness::Times> CoreIdleness::Look() const {
    if (m_fd < 0)
        return std::nullopt;
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (::sched_getaffinity(0, sizeof(cpus), &cpus) != 0)
        return std::nullopt;
    // One line a CPU, a few dozen bytes each, then the rest of the statistics.
    std::string text(static_cast<std::size_t>(CPU_COUNT(&cpus) + 1) * 256 + 65536, '\0');
    ssize_t got = -1;
    do
        got = ::pread(m_fd, text.data(), text.size(), 0);
    while (got < 0 && errno == EINTR);
    if (got <= 0)
        return std::nullopt;
    text.resize(static_cast<std::size_t>(got));
    Times times;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line) && line.starts_with("cpu");) {
        unsigned long cpu = 0;
        char* end = nullptr;
        cpu = std::strtoul(line.c_str() + 3, &end, 10);
        if (end == line.c_str() + 3 || !MayRunOn(cpus, cpu))
            continue; // the machine's sum, or a CPU this process may not use
        // user nice system idle iowait irq softirq steal; guest time is within user's.
        std::istringstream fields(end);
        unsigned long long field[8] = {};
        for (unsigned long long& value : field)
            fields >> value;
        ++times.cpus;
        times.idle += field[3] + field[4];
        for (const unsigned long long value : field)
            times.total += value;
    }
    return times.total > 0 ? std::optional<Times>(times) : std::nullopt;
}

std::optional<double> CoreIdleness::IdleSince() {
    const auto looked = std::chrono::nanoseconds(Now() - m_firstNanoseconds);
    if (looked < kLeastLook)
        std::this_thread::sleep_for(kLeastLook - looked);
    const std::optional<Times> first = m_first;
    Restart();
    const std::optional<Times>& second = m_first;
    if (!first || !second || second->total <= first->total || second->cpus == 0)
        return std::nullopt;
    const double ticks = static_cast<double>(second->total - first->total);
    const double idle = static_cast<double>(second->idle - first->idle);
    return std::clamp(idle / ticks, 0.0, 1.0) * second->cpus;
}

unsigned InstancesForIdleCores(double idle, double ours, unsigned cap) {
    const double free = std::max(0.0, idle) + std::max(0.0, ours);
    const auto instances = static_cast<long long>(std::floor(free + 0.5));
    return static_cast<unsigned>(std::clamp<long long>(instances, 1, std::max(cap, 1U)));
}

} // namespace platform::ghostscript
