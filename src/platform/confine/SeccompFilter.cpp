// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/confine/SeccompFilter.h"

#include <cerrno>
#include <linux/audit.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

namespace platform {
namespace {

#if defined(__x86_64__)
// Supplies the opening instructions of a filter and installs the finished program. The constants
// chosen here per architecture feed WriteSeccompPrologue, which refuses to write where call
// numbers are unknown; InstallSeccompFilter then hands the caller's joined array to the kernel.
constexpr bool kCallsKnown = true;
constexpr unsigned kArchitecture = AUDIT_ARCH_X86_64;
// The x32 calls share the architecture; they are refused as a whole.
constexpr unsigned kForeignCalls = 0x40000000;
#elif defined(__aarch64__)
constexpr bool kCallsKnown = true;
constexpr unsigned kArchitecture = AUDIT_ARCH_AARCH64;
// No call number in use here reaches this bound, so the range test refuses no real call.
constexpr unsigned kForeignCalls = 0xFFFFFFFF;
#else
// The system calls of other architectures are not known here: no filter is installed there.
constexpr bool kCallsKnown = false;
constexpr unsigned kArchitecture = 0;
constexpr unsigned kForeignCalls = 0;
#endif

} // namespace

bool WriteSeccompPrologue(sock_filter* prologue) {
    if (!kCallsKnown)
        return false;
    // A jump's two numbers are the instructions skipped on a match and on a mismatch. The last
    // load leaves the call number in the accumulator, where the appended rules expect it.
    const sock_filter instructions[kSeccompPrologueLength] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArchitecture, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SeccompRefusal(ENOSYS)),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, kForeignCalls, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SeccompRefusal(ENOSYS)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_io_uring_setup, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SeccompRefusal(ENOSYS)),
    };
    for (std::size_t i = 0; i < kSeccompPrologueLength; ++i)
        prologue[i] = instructions[i];
    return true;
}

bool InstallSeccompFilter(sock_filter* filter, std::size_t count) {
    sock_fprog program{static_cast<unsigned short>(count), filter};
    // Without privileges the kernel accepts a filter only once no_new_privs is set, so that call
    // comes first.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

} // namespace platform
