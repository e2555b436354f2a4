#include "platform/kernel/Process.h"

#include <cstdio>
#include <cstdlib>

void ExitProcess(UINT exitCode) {
    std::fflush(nullptr);
    std::exit(static_cast<int>(exitCode));
}
