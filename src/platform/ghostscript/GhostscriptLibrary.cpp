// Ghostscript's library, loaded when the program first renders, as Windows loads a delay-loaded
// DLL on its first call. Linked when the program starts, it and the some sixty libraries it needs
// cost every run about 30 ms, office conversions without pictures and the dialog included. The
// calls keep their names and meaning: a library that cannot be loaded fails them as an instance
// that cannot be made fails them.
#include "platform/confine/ConfinementTrace.h"
#include "platform/ghostscript/CallerRelay.h"
#include "platform/ghostscript/GhostscriptConfinement.h"
#include "platform/kernel/MitigationPolicy.h"
#include "platform/kernel/Trace.h"

#include <dlfcn.h>
#include <ghostscript/gserrors.h>
#include <ghostscript/iapi.h>

namespace {

struct GhostscriptCalls {
    decltype(&gsapi_revision) revision;
    decltype(&gsapi_new_instance) newInstance;
    decltype(&gsapi_delete_instance) deleteInstance;
    decltype(&gsapi_set_stdio_with_handle) setStdio;
    decltype(&gsapi_init_with_args) initWithArgs;
    decltype(&gsapi_exit) exit;
};

template <typename Function> bool Find(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    if (function == nullptr)
        platform::Trace("Ghostscript's library has no %s", name);
    return function != nullptr;
}

// Loaded once and kept: Ghostscript's instances and the program's end rely on it.
const GhostscriptCalls* Calls() {
    static const GhostscriptCalls* calls = []() -> const GhostscriptCalls* {
        void* library = ::dlopen(PAGECAST_GHOSTSCRIPT_LIBRARY, RTLD_LAZY | RTLD_LOCAL);
        if (library == nullptr) {
            platform::Trace("Ghostscript's library cannot be loaded: %s", ::dlerror());
            return nullptr;
        }
        static GhostscriptCalls found{};
        const bool complete = Find(library, "gsapi_revision", found.revision) &&
                              Find(library, "gsapi_new_instance", found.newInstance) &&
                              Find(library, "gsapi_delete_instance", found.deleteInstance) &&
                              Find(library, "gsapi_set_stdio_with_handle", found.setStdio) &&
                              Find(library, "gsapi_init_with_args", found.initWithArgs) &&
                              Find(library, "gsapi_exit", found.exit);
        return complete ? &found : nullptr;
    }();
    return calls;
}

using platform::ghostscript::GhostscriptReach;
using platform::ghostscript::GhostscriptRelay;

// The program's own handlers of an instance's standard streams. A locked-down Ghostscript calls
// them from its confined thread through the relay, so that they run on the program's thread.
struct StreamHandlers {
    int(GSDLLCALLPTR input)(void* caller_handle, char* buf, int len);
    int(GSDLLCALLPTR output)(void* caller_handle, const char* str, int len);
    int(GSDLLCALLPTR error)(void* caller_handle, const char* str, int len);
    void* handle;
};
StreamHandlers g_handlers{};
// What the last locked-down run was allowed, for the instance's end, which runs confined too.
GhostscriptReach g_reach;

int GSDLLCALL RelayInput(void*, char* buf, int len) {
    return GhostscriptRelay().OnCaller([&] {
        return g_handlers.input != nullptr ? g_handlers.input(g_handlers.handle, buf, len) : 0;
    });
}

int GSDLLCALL RelayOutput(void*, const char* str, int len) {
    return GhostscriptRelay().OnCaller([&] {
        return g_handlers.output != nullptr ? g_handlers.output(g_handlers.handle, str, len) : len;
    });
}

int GSDLLCALL RelayError(void*, const char* str, int len) {
    return GhostscriptRelay().OnCaller([&] {
        return g_handlers.error != nullptr ? g_handlers.error(g_handlers.handle, str, len) : len;
    });
}

} // namespace

GSDLLEXPORT int GSDLLAPI gsapi_revision(gsapi_revision_t* pr, int len) {
    const GhostscriptCalls* calls = Calls();
    return calls != nullptr ? calls->revision(pr, len) : gs_error_Fatal;
}

GSDLLEXPORT int GSDLLAPI gsapi_new_instance(void** pinstance, void* caller_handle) {
    const GhostscriptCalls* calls = Calls();
    return calls != nullptr ? calls->newInstance(pinstance, caller_handle) : gs_error_Fatal;
}

GSDLLEXPORT void GSDLLAPI gsapi_delete_instance(void* instance) {
    if (const GhostscriptCalls* calls = Calls())
        calls->deleteInstance(instance);
}

GSDLLEXPORT int GSDLLAPI gsapi_set_stdio_with_handle(
    void* instance, int(GSDLLCALLPTR stdin_fn)(void* caller_handle, char* buf, int len),
    int(GSDLLCALLPTR stdout_fn)(void* caller_handle, const char* str, int len),
    int(GSDLLCALLPTR stderr_fn)(void* caller_handle, const char* str, int len),
    void* caller_handle) {
    const GhostscriptCalls* calls = Calls();
    if (calls == nullptr)
        return gs_error_Fatal;
    if (!platform::EnginesLockedDown())
        return calls->setStdio(instance, stdin_fn, stdout_fn, stderr_fn, caller_handle);
    g_handlers = {stdin_fn, stdout_fn, stderr_fn, caller_handle};
    return calls->setStdio(instance, &RelayInput, &RelayOutput, &RelayError, nullptr);
}

GSDLLEXPORT int GSDLLAPI gsapi_init_with_args(void* instance, int argc, char** argv) {
    const GhostscriptCalls* calls = Calls();
    if (calls == nullptr)
        return gs_error_Fatal;
    if (!platform::EnginesLockedDown()) {
        platform::TraceConfinement("Ghostscript not confined: the process goes on after this job");
        return calls->initWithArgs(instance, argc, argv);
    }
    // The document is hostile until proven otherwise: what it could make Ghostscript do stays
    // within its own PDF and the folder it renders into.
    g_reach = platform::ghostscript::ReachOfArguments(argc, argv);
    return GhostscriptRelay().Run([&] {
        platform::ghostscript::ConfineThisThreadTo(g_reach);
        return calls->initWithArgs(instance, argc, argv);
    });
}

GSDLLEXPORT int GSDLLAPI gsapi_exit(void* instance) {
    const GhostscriptCalls* calls = Calls();
    if (calls == nullptr)
        return gs_error_Fatal;
    if (!platform::EnginesLockedDown())
        return calls->exit(instance);
    // The end of a job still runs the document's own end, and closes the last picture.
    return GhostscriptRelay().Run([&] {
        platform::ghostscript::ConfineThisThreadTo(g_reach);
        return calls->exit(instance);
    });
}
