// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/confine/ConfinementTrace.h"

#include "platform/kernel/Trace.h"

#include <cstring>

namespace platform {

bool ConfinementTraced() {
    // The same reading of PAGECAST_TRACE as every other trace line's.
    return TraceEnabled();
}

void TraceConfinement(const char* text, bool traced) {
    if (!traced)
        return;
    WriteTraceLine(text, std::strlen(text));
}

} // namespace platform
