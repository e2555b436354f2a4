// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/kernel/Process.h"

#include <cstdio>
#include <cstdlib>

void ExitProcess(UINT exitCode) {
    std::fflush(nullptr);
    std::exit(static_cast<int>(exitCode));
}
