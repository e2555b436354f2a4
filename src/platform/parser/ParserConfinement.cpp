// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/parser/ParserConfinement.h"

#include "platform/confine/Landlock.h"
#include "platform/confine/NoSocketsNoPrograms.h"
#include "platform/kernel/ParserProgram.h"
#include "platform/kernel/Trace.h"

#include <optional>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace platform::parser {
namespace {

bool OnePageMaps(std::size_t page) {
    void* mapping = ::mmap(nullptr, page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return false;
    ::munmap(mapping, page);
    return true;
}

// The bytes of address space the process has mapped, as RLIMIT_AS counts them. Not read from
// /proc, which the walls of whoever started it may hide (Landlock walls hide every process's
// entries but the walled one's own): the kernel maps one more page only while the mapped bytes and
// the page stay within the limit, so the smallest limit under which a page still maps is found
// by halving, the process's own limit put back after.
std::optional<rlim_t> MappedBytes() {
    rlimit own{};
    if (::getrlimit(RLIMIT_AS, &own) != 0)
        return std::nullopt;
    const auto page = static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
    const auto maps = [&own, page](rlim_t pages) {
        const rlimit trial{pages * page, own.rlim_max};
        return ::setrlimit(RLIMIT_AS, &trial) == 0 && OnePageMaps(page);
    };
    // In pages: under `refused` no page maps, under `mapped` one does.
    rlim_t refused = 0;
    rlim_t mapped = (own.rlim_cur == RLIM_INFINITY ? rlim_t{1} << 62 : own.rlim_cur) / page;
    const bool found = maps(mapped);
    while (found && mapped - refused > 1) {
        const rlim_t middle = refused + (mapped - refused) / 2;
        (maps(middle) ? mapped : refused) = middle;
    }
    ::setrlimit(RLIMIT_AS, &own);
    return found ? std::optional<rlim_t>((mapped - 1) * page) : std::nullopt;
}

} // namespace

ParserReach PackageCheckReach() {
    return {"the package check", "its document's folder", std::string(), std::string(".")};
}

ParserReach PageCountReach() {
    return {"the page count", "its PDF", "/proc/self/fd/" + std::to_string(kParserDocumentFd),
            std::string()};
}

void HoldMemoryTo(std::size_t bytes) {
    rlimit limit{};
    const std::optional<rlim_t> mapped = MappedBytes();
    // Where its own size is unknown, the time limit alone holds: a cap below what is mapped
    // already would fail the first mapping.
    if (!mapped || ::getrlimit(RLIMIT_AS, &limit) != 0)
        return;
    const rlim_t cap = *mapped + bytes;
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
