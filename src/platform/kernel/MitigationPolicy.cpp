// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/kernel/MitigationPolicy.h"

#include "platform/kernel/LastError.h"

#include <atomic>

namespace {

// Turns a request to disable window system calls into a process-wide flag that EnginesLockedDown
// reports. The flag is atomic because one thread may ask while another sets it, and nothing here
// sets it back to false.
std::atomic<bool> g_lockedDown{false};

} // namespace

BOOL SetProcessMitigationPolicy(PROCESS_MITIGATION_POLICY MitigationPolicy, LPVOID lpBuffer,
                                std::size_t dwLength) {
    // The size must match exactly, as the buffer is read as that structure below.
    if (MitigationPolicy != ProcessSystemCallDisablePolicy || lpBuffer == nullptr ||
        dwLength != sizeof(PROCESS_MITIGATION_SYSTEM_CALL_DISABLE_POLICY)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto* policy =
        static_cast<const PROCESS_MITIGATION_SYSTEM_CALL_DISABLE_POLICY*>(lpBuffer);
    // Like Windows, a policy is only ever added to.
    if (policy->DisallowWin32kSystemCalls != 0)
        g_lockedDown = true;
    // Also reached when the bit is 0: the call succeeds and leaves an earlier lockdown in force.
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

namespace platform {

bool EnginesLockedDown() {
    return g_lockedDown;
}

} // namespace platform
