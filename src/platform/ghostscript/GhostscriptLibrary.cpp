// SPDX-License-Identifier: AGPL-3.0-or-later
// Ghostscript's library, loaded when the program first renders, as Windows loads a delay-loaded
// DLL on its first call. Linked when the program starts, it and the some sixty libraries it needs
// cost every run about 30 ms, office conversions without pictures and the dialog included. The
// calls keep their names and meaning: a library that cannot be loaded fails them as an instance
// that cannot be made fails them. The rendering itself runs in child processes (GhostscriptChild.h,
// shares/SharedRender.h), where the user's environment does not reach it and a time limit can end
// it.
#include "platform/confine/ConfinementTrace.h"
#include "platform/ghostscript/GhostscriptChild.h"
#include "platform/ghostscript/GhostscriptConfinement.h"
#include "platform/ghostscript/HeldDocuments.h"
#include "platform/ghostscript/program/PdfOnly.h"
#include "platform/ghostscript/request/GhostscriptEntryPoints.h"
#include "platform/ghostscript/request/GhostscriptRequest.h"
#include "platform/ghostscript/request/PdfHeader.h"
#include "platform/ghostscript/request/RenderLimits.h"
#include "platform/ghostscript/shares/CoreUse.h"
#include "platform/ghostscript/shares/MemoryUse.h"
#include "platform/ghostscript/shares/SharedRender.h"
#include "platform/kernel/MitigationPolicy.h"
#include "platform/kernel/Trace.h"

#include <cerrno>
#include <dlfcn.h>
#include <ghostscript/gserrors.h>
#include <ghostscript/iapi.h>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::ghostscript::GhostscriptEntryPoints;

template <typename Function> bool Find(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    if (function == nullptr)
        platform::Trace("Ghostscript's library has no %s", name);
    return function != nullptr;
}

// Loaded once and kept: Ghostscript's instances and the program's end rely on it.
const GhostscriptEntryPoints* Calls() {
    static const GhostscriptEntryPoints* calls = []() -> const GhostscriptEntryPoints* {
        void* library = ::dlopen(PAGECAST_GHOSTSCRIPT_LIBRARY, RTLD_LAZY | RTLD_LOCAL);
        if (library == nullptr) {
            platform::Trace("Ghostscript's library cannot be loaded: %s", ::dlerror());
            return nullptr;
        }
        static GhostscriptEntryPoints found{};
        const bool complete = Find(library, "gsapi_revision", found.revision) &&
                              Find(library, "gsapi_new_instance", found.newInstance) &&
                              Find(library, "gsapi_delete_instance", found.deleteInstance) &&
                              Find(library, "gsapi_set_stdio_with_handle", found.setStdio) &&
                              Find(library, "gsapi_init_with_args", found.initWithArgs) &&
                              Find(library, "gsapi_run_string", found.runString) &&
                              Find(library, "gsapi_exit", found.exit);
        return complete ? &found : nullptr;
    }();
    return calls;
}

using platform::ghostscript::GhostscriptStdio;

// The callbacks each instance was given, for the child that renders to write through.
std::mutex g_stdioMutex;
std::map<void*, GhostscriptStdio> g_stdio;

GhostscriptStdio StdioOf(void* instance) {
    std::lock_guard lock(g_stdioMutex);
    const auto found = g_stdio.find(instance);
    return found != g_stdio.end() ? found->second : GhostscriptStdio{};
}

} // namespace

GSDLLEXPORT int GSDLLAPI gsapi_revision(gsapi_revision_t* pr, int len) {
    const GhostscriptEntryPoints* calls = Calls();
    return calls != nullptr ? calls->revision(pr, len) : gs_error_Fatal;
}

GSDLLEXPORT int GSDLLAPI gsapi_new_instance(void** pinstance, void* caller_handle) {
    const GhostscriptEntryPoints* calls = Calls();
    return calls != nullptr ? calls->newInstance(pinstance, caller_handle) : gs_error_Fatal;
}

GSDLLEXPORT void GSDLLAPI gsapi_delete_instance(void* instance) {
    {
        std::lock_guard lock(g_stdioMutex);
        g_stdio.erase(instance);
    }
    platform::ghostscript::ForgetAcceptOnlyPdf(instance);
    if (const GhostscriptEntryPoints* calls = Calls())
        calls->deleteInstance(instance);
}

GSDLLEXPORT int GSDLLAPI gsapi_set_stdio_with_handle(
    void* instance, int(GSDLLCALLPTR stdin_fn)(void* caller_handle, char* buf, int len),
    int(GSDLLCALLPTR stdout_fn)(void* caller_handle, const char* str, int len),
    int(GSDLLCALLPTR stderr_fn)(void* caller_handle, const char* str, int len),
    void* caller_handle) {
    const GhostscriptEntryPoints* calls = Calls();
    if (calls == nullptr)
        return gs_error_Fatal;
    const int code = calls->setStdio(instance, stdin_fn, stdout_fn, stderr_fn, caller_handle);
    if (code == 0) {
        std::lock_guard lock(g_stdioMutex);
        g_stdio[instance] = {stdin_fn, stdout_fn, stderr_fn, caller_handle};
    }
    return code;
}

GSDLLEXPORT int GSDLLAPI gsapi_init_with_args(void* instance, int argc, char** argv) {
    const GhostscriptEntryPoints* calls = Calls();
    if (calls == nullptr)
        return gs_error_Fatal;
    // The document is hostile until proven otherwise: once the process has locked its engines
    // down, what it could make Ghostscript do stays within its own PDF and the folders the child
    // renders and scratches into. The program's own thread, here, stays free.
    const bool lockedDown = platform::EnginesLockedDown();
    if (!lockedDown)
        platform::TraceConfinement("Ghostscript not confined: the process goes on after this job");
    // The child reads the documents the run was given, whatever is renamed over their names.
    platform::ghostscript::GhostscriptRequest request =
        platform::ghostscript::ReadGhostscriptRequest(argc, argv);
    const platform::ghostscript::HeldDocuments held(request);
    if (platform::ghostscript::AcceptsOnlyPdf(instance) && !held.AllStartAsPdf()) {
        platform::Trace("Ghostscript not run: the document is no PDF (Ghostscript would run it as "
                        "PostScript: no %%PDF- in its first %zu bytes, or a PostScript start)",
                        platform::ghostscript::kPdfHeaderWindow);
        return gs_error_syntaxerror;
    }
    const platform::ghostscript::RenderLimits limits =
        platform::ghostscript::RenderLimitsOfEnvironment();
    const platform::ghostscript::ScratchFolder scratch;
    if (scratch.path().empty()) {
        platform::Trace("Ghostscript not run: no private scratch folder (errno %d)", errno);
        return gs_error_Fatal;
    }
    platform::ghostscript::ChildSetting child;
    child.reach = platform::ghostscript::ReachOfArguments(request);
    child.reach.scratchFolder = scratch.path();
    child.confine = lockedDown;
    child.scratch = scratch.path();
    child.inherited = held.descriptors();
    // No file Ghostscript writes may take the pictures' or the scratch files' file system into
    // its reserve either: a full disk fails the other programs that write there.
    platform::ghostscript::RenderResources resources;
    resources.volumes = {child.reach.outputFolder, scratch.path()};
    const std::optional<unsigned long long> fileBytes =
        platform::ghostscript::FileBytesWithinReserve(limits.runBytes, resources.volumes);
    if (!fileBytes)
        return gs_error_limitcheck;
    child.fileBytes = *fileBytes;
    // Read before any child is confined, which may see neither its control group nor the CPUs'
    // times.
    resources.usableCores = limits.instances == 1 ? 1 : platform::ghostscript::UsableCores();
    resources.memoryLeft = platform::ghostscript::MemoryLeft();
    platform::ghostscript::CoreIdleness idleness;
    resources.idleness = &idleness;
    resources.prepare = [&child](const std::vector<int>& keep) {
        platform::ghostscript::PrepareGhostscriptChild(child, keep);
    };
    return platform::ghostscript::RenderInShares(instance, *calls, request, StdioOf(instance),
                                                 limits, resources);
}

GSDLLEXPORT int GSDLLAPI gsapi_exit(void* instance) {
    const GhostscriptEntryPoints* calls = Calls();
    return calls != nullptr ? calls->exit(instance) : gs_error_Fatal;
}
