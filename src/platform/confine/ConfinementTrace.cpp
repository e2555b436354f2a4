#include "platform/confine/ConfinementTrace.h"

#include "platform/kernel/Trace.h"

#include <cstring>
#include <sys/uio.h>
#include <unistd.h>

namespace platform {

bool ConfinementTraced() {
    // The same reading of PAGECAST_TRACE as every other trace line's.
    return TraceEnabled();
}

void TraceConfinement(const char* text, bool traced) {
    if (!traced)
        return;
    const iovec parts[] = {{const_cast<char*>("pagecast: "), 10},
                           {const_cast<char*>(text), std::strlen(text)},
                           {const_cast<char*>("\n"), 1}};
    ssize_t ignored = ::writev(STDERR_FILENO, parts, 3);
    (void)ignored;
}

} // namespace platform
