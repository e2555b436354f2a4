/*
 * Writes prefixed confinement messages to standard error when PAGECAST_TRACE is exactly "1", a
 * choice read once and then kept.
 */
#include "platform/ConfinementTrace.h"

#include <cstdlib>
#include <cstring>
#include <sys/uio.h>
#include <unistd.h>

namespace platform {

bool ConfinementTraced() {
    static const bool traced = [] {
        const char* trace = std::getenv("PAGECAST_TRACE");
        return trace != nullptr && std::strcmp(trace, "1") == 0;
    }();
    return traced;
}

void TraceConfinement(const char* text, bool traced) {
    if (!traced)
        return;
    // One writev sends prefix, text and newline together; 10 is the length of "pagecast: ".
    const iovec parts[] = {{const_cast<char*>("pagecast: "), 10},
                           {const_cast<char*>(text), std::strlen(text)},
                           {const_cast<char*>("\n"), 1}};
    ssize_t ignored = ::writev(STDERR_FILENO, parts, 3);
    (void)ignored;
}

} // namespace platform
