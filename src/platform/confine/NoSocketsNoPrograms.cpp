// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/confine/NoSocketsNoPrograms.h"

#include "platform/confine/SeccompFilter.h"

#include <cerrno>
#include <sys/syscall.h>

namespace platform {

// Compares the call number with one forbidden call after another and answers the first match with
// an error. A match on execve skips the execveat test to reach the EPERM both share; a number that
// matches nothing ends at the final allow.
bool ForbidSocketsAndPrograms() {
    // The call's number is loaded by the prologue.
    const sock_filter rules[] = {
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_socket, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SeccompRefusal(EAFNOSUPPORT)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_socketpair, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SeccompRefusal(EAFNOSUPPORT)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_execve, 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_execveat, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SeccompRefusal(EPERM)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    return InstallSeccompRules(rules);
}

} // namespace platform
