// SPDX-License-Identifier: AGPL-3.0-or-later
// One line on standard error about which confinement is on, when PAGECAST_TRACE asks for it.
#pragma once

namespace platform {

// Read once, so that a child between fork and exec can be told without reading the environment.
bool ConfinementTraced();

// Writes "pagecast: " and the text when traced. Async-signal-safe.
void TraceConfinement(const char* text, bool traced = ConfinementTraced());

} // namespace platform
