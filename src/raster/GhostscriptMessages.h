// Where Ghostscript's messages go.
#pragma once

// The program has no console of its own: Ghostscript's progress messages are dropped and its
// error messages go to standard error.
void RouteGhostscriptMessages(void* instance);
