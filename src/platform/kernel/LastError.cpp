// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/kernel/LastError.h"

namespace {
// Holds the error code per thread, so a failure on one thread never overwrites another's.
thread_local DWORD t_lastError = ERROR_SUCCESS;
}

DWORD GetLastError() {
    return t_lastError;
}
void SetLastError(DWORD error) {
    t_lastError = error;
}
