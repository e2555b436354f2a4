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
#include <libxml/parser.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// A call that cannot be understood: the program that started it is not this one's.
constexpr int kMisused = 2;

int CheckPackage(const char* name, std::size_t memory) {
    // The folder that holds the copy alone becomes the one that every name of the check is in.
    if (::fchdir(platform::kParserDocumentFd) != 0)
        return 1;
    ::close(platform::kParserDocumentFd);
    // Set up before the walls: it may read what the copy never names.
    xmlInitParser();
    platform::parser::HoldMemoryTo(memory);
    platform::parser::Confine(platform::parser::PackageCheckReach());
    return platform::office::RemoveOutwardLinksHere(name) ? 0 : 1;
}

int CountPages(std::size_t memory) {
    if (!platform::ghostscript::LoadPageCounter())
        return 1;
    platform::parser::HoldMemoryTo(memory);
    // qpdf opens the file by name: the reach names the very file the parser was given.
    const platform::parser::ParserReach reach = platform::parser::PageCountReach();
    platform::parser::Confine(reach);
    const int count = platform::ghostscript::PageTreeCountHere(reach.readable.c_str());
    const bool told =
        count > 0 && platform::WriteAll(platform::kParserAnswerFd,
                                        reinterpret_cast<const char*>(&count), sizeof(count));
    return told ? 0 : 1;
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
            return CheckPackage(argv[4], memory);
        if (argc == 4 && std::strcmp(argv[1], platform::kPageCountTask) == 0)
            return CountPages(memory);
    } catch (...) {
        return 1;
    }
    return kMisused;
}
