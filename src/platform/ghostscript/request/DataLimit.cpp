// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/ghostscript/request/DataLimit.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace platform::ghostscript {

// Measures this process's data size from /proc and sets a cap above such a figure with prlimit,
// the first function's result being the second one's `base`.
std::optional<unsigned long long> MappedDataBytes() {
    // Read with plain calls: the program's process reads it as it forks each instance.
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char text[8192];
    const ssize_t got = ::read(fd, text, sizeof(text) - 1);
    ::close(fd);
    if (got <= 0)
        return std::nullopt;
    text[got] = '\0';
    const char* line = std::strstr(text, "\nVmData:");
    unsigned long long kilobytes = 0;
    // The 8 skips the newline and "VmData:", leaving sscanf at the padded number.
    if (line == nullptr || std::sscanf(line + 8, "%llu", &kilobytes) != 1)
        return std::nullopt;
    return kilobytes * 1024;
}

bool LimitData(pid_t pid, unsigned long long base, unsigned long long bytes) {
    // An unsigned sum that wraps comes out below `base`; it means no limit, not a tiny cap.
    const rlim_t cap = base + bytes < base ? RLIM_INFINITY : static_cast<rlim_t>(base + bytes);
    const rlimit limit{cap, cap};
    return ::prlimit(pid, RLIMIT_DATA, &limit, nullptr) == 0;
}

} // namespace platform::ghostscript
