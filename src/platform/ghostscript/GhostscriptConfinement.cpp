// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/ghostscript/GhostscriptConfinement.h"

#include "platform/confine/ConfinementTrace.h"
#include "platform/confine/Landlock.h"
#include "platform/ghostscript/HeldDocuments.h"

#include <climits>
#include <string_view>
#include <unistd.h>

namespace platform::ghostscript {
namespace {

// Ghostscript's resources, font maps and the fonts it may substitute, as Debian installs them.
constexpr const char* kGhostscriptReadable[] = {
    "/usr/share/ghostscript",
    "/var/lib/ghostscript",
    "/etc/ghostscript",
    "/usr/local/lib/ghostscript",
    "/usr/share/fonts",
    "/usr/local/share/fonts",
    "/usr/share/cups/fonts",
    "/usr/share/poppler",
    "/usr/share/color/icc",
    "/etc/fonts",
    "/var/cache/fontconfig",
    "/etc/papersize",
    "/etc/localtime",
    // Libraries the C library may still load on demand (character sets, name services).
    "/usr/lib",
    "/lib",
};

} // namespace

GhostscriptReach ReachOfArguments(const GhostscriptRequest& request) {
    GhostscriptReach reach;
    reach.outputFolder = request.outputFolder;
    for (std::size_t i = 0; i < request.arguments.size(); ++i) {
        if (!request.IsDocument(i))
            continue;
        const std::string& argument = request.arguments[i];
        reach.documents.push_back(argument);
        // A link is opened through to what it names, which must be readable too; a held
        // document's name leads to the very file held, and its path may now name another.
        char resolved[PATH_MAX];
        if (!IsHeldDocumentName(argument) && ::realpath(argument.c_str(), resolved) != nullptr &&
            argument != resolved)
            reach.documents.emplace_back(resolved);
    }
    return reach;
}

void ConfineThisThreadTo(const GhostscriptReach& reach) {
    LandlockRuleset ruleset;
    if (!ruleset.valid()) {
        TraceConfinement("Ghostscript not confined: the kernel offers no Landlock");
        return;
    }
    for (const char* path : kGhostscriptReadable)
        ruleset.AllowRead(path);
    // The process's own entries (its threads, its memory map), which the C++ runtime's checkers
    // read on the way out; nothing of another process.
    ruleset.AllowRead("/proc/" + std::to_string(::getpid()));
    for (const std::string& document : reach.documents)
        ruleset.AllowRead(document);
    if (!reach.outputFolder.empty())
        ruleset.AllowWrite(reach.outputFolder);
    if (!reach.scratchFolder.empty())
        ruleset.AllowWrite(reach.scratchFolder);
    ruleset.AllowDevice("/dev/null");
    TraceConfinement(ruleset.RestrictSelf()
                         ? "Ghostscript confined by Landlock to the PDF, its resources and the "
                           "folders it renders and scratches into"
                         : "Ghostscript not confined: Landlock refused the rules");
}

} // namespace platform::ghostscript
