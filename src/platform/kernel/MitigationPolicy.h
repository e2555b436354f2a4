// SPDX-License-Identifier: AGPL-3.0-or-later
// Process mitigation policies: what a process asks the system to take away from it.
//
// Windows locks a renderer down with the policy that disables its window system calls. Here the
// same request locks down the engines the process runs from then on: Ghostscript renders on a
// thread of its own that may read only its document and resources and write only the folder it
// renders into. A process that goes on after its job (the dialog) does not ask for it, as what it
// reaches next is not known yet; a policy once set cannot be lifted.
#pragma once

#include "platform/kernel/WinTypes.h"

#include <cstddef>

enum PROCESS_MITIGATION_POLICY {
    ProcessSystemCallDisablePolicy = 4,
};

struct PROCESS_MITIGATION_SYSTEM_CALL_DISABLE_POLICY {
    DWORD DisallowWin32kSystemCalls : 1;
    DWORD AuditDisallowWin32kSystemCalls : 1;
    DWORD ReservedFlags : 30;
};

// FALSE with ERROR_INVALID_PARAMETER for a policy or size it does not know.
BOOL SetProcessMitigationPolicy(PROCESS_MITIGATION_POLICY MitigationPolicy, LPVOID lpBuffer,
                                std::size_t dwLength);

namespace platform {

// Whether the process asked for its engines to be locked down.
bool EnginesLockedDown();

} // namespace platform
