// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/kernel/Process.h"

#include <cstdio>
#include <unistd.h>

void ExitProcess(UINT exitCode) {
    // Windows ends every other thread of the process before it tears anything down. Here the
    // other threads (LibreOffice's UNO bridge finishing its connection, the signal thread) would
    // go on running while the C++ runtime destroyed the libraries' objects under them, and a
    // thread touching one then crashes the process after its work is done. So nothing is torn
    // down: what is written out is flushed, and the process ends at once.
    std::fflush(nullptr);
    ::_exit(static_cast<int>(exitCode));
}
