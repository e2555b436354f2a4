// SPDX-License-Identifier: AGPL-3.0-or-later
// The cores a rendering may take: those this process may run on, within the CPU quota of its
// control group, and of those how many nothing else keeps busy. Only these cores count: a
// container's /proc/loadavg is the host's, and work on cores this process cannot use leaves
// those it can idle.
#pragma once

#include "platform/kernel/UsableCores.h"

#include <optional>

namespace platform::ghostscript {

// Read in the kernel's room, which the office conversions use too.
using platform::QuotaCores;
using platform::QuotaOfGroups;
using platform::UsableCores;

// How much of the CPUs this process may run on stood idle between two looks at /proc/stat,
// which is opened when the object is made: the descriptor stays open in a child, whose
// confinement would keep it from opening the file.
class CoreIdleness {
public:
    CoreIdleness();
    ~CoreIdleness();
    CoreIdleness(const CoreIdleness&) = delete;
    CoreIdleness& operator=(const CoreIdleness&) = delete;

    int descriptor() const { return m_fd; }
    // Looks, from now on.
    void Restart();
    // The cores that stood idle since the last look, in cores (3.5: three and a half), the idle
    // share of the CPUs' time over those it may run on; the look is stretched to a few
    // milliseconds, as the kernel counts CPU time in ticks of ten. None where /proc/stat cannot be
    // read.
    std::optional<double> IdleSince();

private:
    struct Times {
        unsigned long long idle = 0;
        unsigned long long total = 0;
        unsigned cpus = 0;
    };
    std::optional<Times> Look() const;

    int m_fd = -1;
    std::optional<Times> m_first;
    long long m_firstNanoseconds = 0;
};

// The instances a rendering starts where `idle` cores stood idle while `ours` were busy with its
// own work: the cores it would leave idle otherwise, at least 1 and at most `cap`.
unsigned InstancesForIdleCores(double idle, double ours, unsigned cap);

} // namespace platform::ghostscript
