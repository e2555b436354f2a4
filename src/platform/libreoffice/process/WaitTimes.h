// SPDX-License-Identifier: AGPL-3.0-or-later
// How long a LibreOffice that is ending, and what a killed one left, are waited for. Each has its
// variable of whole seconds, read once, so that the tests need not wait as long.
#pragma once

#include <chrono>

namespace platform::office {

// How long a LibreOffice that has agreed to end may take before it is killed: 10 s, or
// PAGECAST_OFFICE_ENDING_GRACE.
std::chrono::seconds EndingGrace();
// How old a control pipe that nobody listens on must be to be taken for dead, as a LibreOffice
// that is starting binds its socket an instant before it listens: 10 s, or PAGECAST_DEAD_PIPE_AGE.
std::chrono::seconds DeadPipeAge();

} // namespace platform::office
