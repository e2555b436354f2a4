// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/parser/ParserConfinement.h"

#include "platform/confine/Landlock.h"
#include "platform/confine/NoSocketsNoPrograms.h"
#include "platform/kernel/ParserProgram.h"
#include "platform/kernel/Trace.h"

#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

namespace platform::parser {

ParserReach PackageCheckReach() {
    return {"the package check", "its document's folder", std::string(), std::string(".")};
}

ParserReach PageCountReach() {
    return {"the page count", "its PDF", "/proc/self/fd/" + std::to_string(kParserDocumentFd),
            std::string()};
}

void HoldMemoryTo(std::size_t bytes) {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    rlimit limit{};
    // Where its own size is unknown, the time limit alone holds: a cap below what is mapped
    // already would fail the first mapping.
    if (!(statm >> pages) || pages == 0 || ::getrlimit(RLIMIT_AS, &limit) != 0)
        return;
    const rlim_t cap = pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) + bytes;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < cap)
        return;
    limit.rlim_cur = limit.rlim_max = cap;
    ::setrlimit(RLIMIT_AS, &limit);
}

void Confine(const ParserReach& reach) {
    LandlockRuleset ruleset;
    if (!ruleset.valid()) {
        Trace("%s not confined by Landlock: the kernel offers no Landlock", reach.task);
    } else {
        if (!reach.readable.empty())
            ruleset.AllowRead(reach.readable);
        if (!reach.writable.empty())
            ruleset.AllowWrite(reach.writable);
        // A part in an encoding that libxml2 leaves to iconv (EBCDIC) needs its converter; the
        // time of the parts a package is written back with is local time.
        ruleset.AllowRead(PAGECAST_GCONV_FOLDER);
        ruleset.AllowRead("/etc/localtime");
        // The process's own entries (its threads, its memory map), which the sanitizers' checkers
        // read on the way out; nothing of another process.
        ruleset.AllowRead("/proc/" + std::to_string(::getpid()));
        if (ruleset.RestrictSelf())
            Trace("%s confined by Landlock to %s", reach.task, reach.reachable);
        else
            Trace("%s not confined by Landlock: Landlock refused the rules", reach.task);
    }
    if (ForbidSocketsAndPrograms())
        Trace("%s makes no socket and starts no program (seccomp)", reach.task);
    else
        Trace("%s may make sockets and start programs: seccomp refused", reach.task);
}

} // namespace platform::parser
