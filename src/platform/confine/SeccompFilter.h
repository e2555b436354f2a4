// SPDX-License-Identifier: AGPL-3.0-or-later
// What every seccomp filter of ours shares: the check of the calling architecture and the refusal
// of io_uring before its own rules, and how it is installed. Nothing here allocates, so a filter
// may be installed between fork and exec.
#pragma once

#include <array>
#include <cstddef>
#include <linux/filter.h>
#include <linux/seccomp.h>

namespace platform {

// The instructions every filter starts with: calls of another architecture (32-bit ones on a
// 64-bit kernel, x32 ones) are refused, and so is io_uring, which would make calls the filter
// never sees.
inline constexpr std::size_t kSeccompPrologueLength = 8;

// Writes the prologue; false where this architecture's calls are not known here, and no filter
// should be installed.
bool WriteSeccompPrologue(sock_filter* prologue);

// The answer that refuses a call with `error`.
constexpr unsigned SeccompRefusal(int error) {
    return SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA);
}

// Installs the instructions as the calling thread's filter, which what it starts inherits, with
// no new privileges; false when the kernel refused.
bool InstallSeccompFilter(sock_filter* filter, std::size_t count);

// The prologue and then `rules`, installed; false where no filter could be.
template <std::size_t N> bool InstallSeccompRules(const sock_filter (&rules)[N]) {
    std::array<sock_filter, kSeccompPrologueLength + N> filter{};
    if (!WriteSeccompPrologue(filter.data()))
        return false;
    for (std::size_t i = 0; i < N; ++i)
        filter[kSeccompPrologueLength + i] = rules[i];
    return InstallSeccompFilter(filter.data(), filter.size());
}

} // namespace platform
