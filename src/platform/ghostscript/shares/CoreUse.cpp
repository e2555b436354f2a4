// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/ghostscript/shares/CoreUse.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <ctime>
#include <fcntl.h>
#include <sched.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform::ghostscript {
namespace {

// The kernel counts CPU time in ticks of 10 ms; a look of 12 ms sees every CPU tick once.
constexpr std::chrono::milliseconds kLeastLook{12};

long long Now() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

bool MayRunOn(const cpu_set_t& cpus, unsigned long cpu) {
    return cpu < CPU_SETSIZE && CPU_ISSET(cpu, &cpus);
}

} // namespace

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
    // No core is ever wholly free: interrupts, a hypervisor's steal and other sessions' short
    // tasks take a little of each, some tenth of seven idle cores here. An instance that gets
    // most of a core is worth its start, but none is held beyond the cores seen free.
    constexpr double kWorthACore = 0.85;
    const auto instances = std::min(static_cast<long long>(std::floor(free / kWorthACore)),
                                    static_cast<long long>(std::ceil(free)));
    return static_cast<unsigned>(std::clamp<long long>(instances, 1, std::max(cap, 1U)));
}

} // namespace platform::ghostscript
