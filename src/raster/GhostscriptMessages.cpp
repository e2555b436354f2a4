#include "raster/GhostscriptMessages.h"

#include <cstdio>
#include <ghostscript/iapi.h>

namespace {

int GSDLLCALL NoInput(void*, char*, int) {
    return 0;
}

int GSDLLCALL DropOutput(void*, const char*, int length) {
    return length;
}

int GSDLLCALL WriteError(void*, const char* text, int length) {
    return static_cast<int>(std::fwrite(text, 1, static_cast<std::size_t>(length), stderr));
}

} // namespace

void RouteGhostscriptMessages(void* instance) {
    gsapi_set_stdio(instance, &NoInput, &DropOutput, &WriteError);
}
