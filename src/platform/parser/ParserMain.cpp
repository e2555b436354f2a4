// SPDX-License-Identifier: AGPL-3.0-or-later
// The parser program: one stranger's file read for the program, in a process of its own made
// afresh, confined before the first byte of the file is read. What it is told, and the
// descriptors it is given, are kernel/ParserProgram.h's.
#include "platform/ghostscript/shares/PdfPageCount.h"
#include "platform/kernel/ParserProgram.h"
#include "platform/kernel/WriteAll.h"
#include "platform/libreoffice/document/PackageLinks.h"
#include "platform/parser/ParserConfinement.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <libxml/parser.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

// A call that cannot be understood: the program that started it is not this one's.
constexpr int kMisused = 2;

// The task, once the walls stand, run on a thread of its own, which inherits them: a sanitized
// build's runtime learns a new thread's stack from the C library, and the main thread's from
// /proc, which the walls of a confined process that started the parser would hide. Without it
// every exception the task throws (qpdf's repairs) would be reported as a stack it cannot find.
int OnItsOwnThread(const std::function<int()>& task) {
    int code = 1;
    std::thread worker([&task, &code] {
        try {
            code = task();
        } catch (...) {
            code = 1;
        }
    });
    worker.join();
    return code;
}

int CheckPackage(const char* name, std::size_t memory) {
    // The folder that holds the copy alone becomes the one that every name of the check is in.
    if (::fchdir(platform::kParserDocumentFd) != 0)
        return 1;
    ::close(platform::kParserDocumentFd);
    // Set up before the walls: it may read what the copy never names.
    xmlInitParser();
    platform::parser::HoldMemoryTo(memory);
    platform::parser::Confine(platform::parser::PackageCheckReach());
    return OnItsOwnThread(
        [name] { return platform::office::RemoveOutwardLinksHere(name) ? 0 : 1; });
}

int CountPages(std::size_t memory) {
    if (!platform::ghostscript::LoadPageCounter())
        return 1;
    platform::parser::HoldMemoryTo(memory);
    // qpdf opens the file by name: the reach names the very file the parser was given.
    const platform::parser::ParserReach reach = platform::parser::PageCountReach();
    platform::parser::Confine(reach);
    return OnItsOwnThread([&reach] {
        const int count = platform::ghostscript::PageTreeCountHere(reach.readable.c_str());
        const bool told =
            count > 0 && platform::WriteAll(platform::kParserAnswerFd,
                                            reinterpret_cast<const char*>(&count), sizeof(count));
        return told ? 0 : 1;
    });
}

// Whether the process may read its own threads' entries of /proc: not where a confined rendering
// child started it, whose walls hide every process's entries but its own.
bool SeesItsOwnThreads() {
    const int fd = ::open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// The answer, given. A sanitized build checks for leaks on the way out, which needs the threads'
// entries: where they are hidden the process ends at once by the kernel's own call (nothing of
// the task is left to flush), which the sanitizers' runtime neither hooks nor prepares for,
// rather than fail the answer given.
int Ended(int code) {
    if (!SeesItsOwnThreads())
        ::syscall(SYS_exit_group, code);
    return code;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4)
        return kMisused;
    // Nobody waits for the answer once the program that asked is gone.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (std::to_string(::getppid()) != argv[3])
        return 1;
    char* end = nullptr;
    const unsigned long long memory = std::strtoull(argv[2], &end, 10);
    if (end == argv[2] || *end != '\0')
        return kMisused;
    try {
        if (argc == 5 && std::strcmp(argv[1], platform::kPackageCheckTask) == 0)
            return Ended(CheckPackage(argv[4], memory));
        if (argc == 4 && std::strcmp(argv[1], platform::kPageCountTask) == 0)
            return Ended(CountPages(memory));
    } catch (...) {
        return 1;
    }
    return kMisused;
}
