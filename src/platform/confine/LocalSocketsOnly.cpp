// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/confine/LocalSocketsOnly.h"

#include "platform/confine/SeccompFilter.h"

#include <cerrno>
#include <cstddef>
#include <sys/socket.h>
#include <sys/syscall.h>

namespace platform {

bool AllowOnlyLocalSockets() {
    constexpr auto kArgument0 = static_cast<unsigned>(offsetof(seccomp_data, args));
    // The call's number is loaded by the prologue.
    const sock_filter rules[] = {
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_socket, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        // The family is the low half of the first argument, on a little-endian machine.
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kArgument0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_UNIX, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SeccompRefusal(EAFNOSUPPORT)),
    };
    return InstallSeccompRules(rules);
}

} // namespace platform
