#include "platform/ghostscript/Confinement.h"

#include "platform/confine/ConfinementTrace.h"
#include "platform/confine/Landlock.h"
#include "platform/kernel/TempPath.h"
#include "platform/kernel/Utf8.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string g_workFolder;
bool g_confinementAllowed = false;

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

std::string FolderOfPrefix(const std::string& prefix) {
    const std::size_t separator = prefix.rfind('/');
    if (separator == std::string::npos)
        return ".";
    return separator == 0 ? "/" : prefix.substr(0, separator);
}

} // namespace

void AllowProcessConfinement(LPCWSTR workFolder) {
    g_workFolder = platform::ToUtf8(workFolder != nullptr ? workFolder : L"");
    g_confinementAllowed = true;
}

void ConfineGhostscriptTo(LPCWSTR pdfPath, LPCWSTR outputPrefix, LPCWSTR renderFolder) {
    if (!g_confinementAllowed) {
        platform::TraceConfinement("Ghostscript not confined: the process goes on after this job");
        return;
    }
    platform::LandlockRuleset ruleset;
    if (!ruleset.valid()) {
        platform::TraceConfinement("Ghostscript not confined: the kernel offers no Landlock");
        return;
    }
    for (const char* path : kGhostscriptReadable)
        ruleset.AllowRead(path);
    // The process's own entries (its threads, its memory map), which the C++ runtime's checkers
    // read on the way out; nothing of another process.
    ruleset.AllowRead("/proc/" + std::to_string(::getpid()));
    ruleset.AllowRead(platform::ToUtf8(pdfPath != nullptr ? pdfPath : L""));
    ruleset.AllowWrite(
        FolderOfPrefix(platform::ToUtf8(outputPrefix != nullptr ? outputPrefix : L"")));
    if (renderFolder != nullptr && *renderFolder != L'\0') {
        std::string render = platform::ToUtf8(renderFolder);
        while (render.size() > 1 && render.back() == '/')
            render.pop_back();
        ruleset.AllowWrite(render);
        ruleset.AllowWrite(render.substr(0, render.rfind('/') + 1));
    }
    ruleset.AllowDevice("/dev/null");
    // Large pages are banded through scratch files, which go to a private folder in the work
    // folder (ScratchParent).
    if (!g_workFolder.empty())
        ruleset.AllowWrite(g_workFolder);
    platform::TraceConfinement(ruleset.RestrictSelf()
                                   ? "Ghostscript confined by Landlock to the PDF, its resources "
                                     "and the output folder"
                                   : "Ghostscript not confined: Landlock refused the rules");
}

namespace platform::ghostscript {

std::string ScratchParent() {
    std::string parent = g_workFolder;
    if (!g_confinementAllowed || parent.empty()) {
        wchar_t temp[4096];
        const DWORD length = GetTempPathW(sizeof(temp) / sizeof(temp[0]), temp);
        if (length == 0 || length >= sizeof(temp) / sizeof(temp[0]))
            return {};
        parent = platform::ToUtf8(temp);
    }
    if (parent.back() != '/')
        parent += '/';
    return parent;
}

} // namespace platform::ghostscript
