// SPDX-License-Identifier: AGPL-3.0-or-later
// What the program says on standard error: one line per event with PAGECAST_TRACE=1, nothing of
// its own without it. Each failure is caused for real: a module that is not there, a document
// LibreOffice refuses, a LibreOffice hidden or replaced in a mount namespace of the run's own, a
// damaged PDF.
#include "PathText.h"
#include "RunProgram.h"
#include "ScopedTempDir.h"
#include "TestPdf.h"
#include "office/OfficeExporters.h"
#include "raster/ConvertPdfToJpeg.h"

#include <dlfcn.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> TraceLines(const std::string& standardError) {
    std::vector<std::string> lines;
    for (const std::string& line : Lines(standardError)) {
        if (line.rfind("pagecast: ", 0) == 0)
            lines.push_back(line);
    }
    return lines;
}

// Whether this run may make a mount namespace of its own (root, or user namespaces allowed).
bool MountNamespacesWork() {
    static const bool work =
        RunProgram({"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/true"})
            .exitCode == 0;
    return work;
}

// The file that Ghostscript's library is loaded from.
std::string GhostscriptLibraryFile() {
    void* library = ::dlopen(PAGECAST_GHOSTSCRIPT_LIBRARY, RTLD_LAZY | RTLD_LOCAL);
    Dl_info info{};
    const bool found =
        library != nullptr && ::dladdr(::dlsym(library, "gsapi_revision"), &info) != 0;
    return found && info.dli_fname != nullptr ? info.dli_fname : "";
}

constexpr const char* kOfficeProgram = PAGECAST_LIBREOFFICE_PROGRAM_DIR "/soffice.bin";

struct FailureKind {
    const char* name;
    const char* source;      // a file made by the test in its folder
    bool officeModule;       // whether the copy of the program has its office module beside it
    std::string mountScript; // run in a mount namespace of its own before the program, if any
    int exitCode;
    std::vector<std::string> traced; // each must be in one line of the trace, in this order
    bool othersWrite;                // whether Ghostscript writes its own lines
};

class TraceTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir.path() / "bin");
        fs::create_directories(out());
        fs::copy_file(PAGECAST_EXE, dir.path() / "bin" / "pagecast");
        WriteFile((dir.path() / "damaged.pdf").string(), MakeTruncatedPdf(2));
        WriteFile((dir.path() / "not-a-document.docx").string(), "plain text, not a document\n");
        fs::copy_file(fs::path(PAGECAST_FIXTURES) / "report.docx", dir.path() / "report.docx");
        const fs::path failing = dir.path() / "failing-office";
        WriteFile(failing.string(), "#!/bin/sh\nexit 3\n");
        fs::permissions(failing, fs::perms::owner_all | fs::perms::group_exec |
                                     fs::perms::group_read | fs::perms::others_exec |
                                     fs::perms::others_read);
        WriteFile((dir.path() / "not-a-program").string(), "");
    }
    fs::path out() const { return dir.path() / "out"; }

    ProgramRun Run(const FailureKind& kind, bool trace) {
        const fs::path module = dir.path() / "bin" / "pagecast-office.so";
        if (kind.officeModule && !fs::exists(module)) {
            fs::copy_file(PAGECAST_OFFICE_MODULE, module);
            fs::copy_file(PAGECAST_OFFICE_FILE_GUARD,
                          module.parent_path() / "pagecast-office-files.so");
            fs::copy_file(PAGECAST_PARSER, module.parent_path() / "pagecast-parser");
        }
        if (!kind.officeModule)
            fs::remove(module);
        std::vector<std::string> command = {(dir.path() / "bin" / "pagecast").string(),
                                            (dir.path() / kind.source).string(),
                                            out().string(),
                                            "1",
                                            "1",
                                            "36"};
        if (!kind.mountScript.empty()) {
            command.insert(command.begin(),
                           {"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh",
                            "-c", kind.mountScript + " && exec \"$@\"", "sh"});
        }
        ProgramEnvironment environment{{"PAGECAST_TRACE"}, {}};
        if (trace)
            environment.set.push_back({"PAGECAST_TRACE", "1"});
        return RunProgram(command, environment);
    }

    ScopedTempDir dir;
};

TEST_F(TraceTest, EachFailureIsTracedOnRequestAndNothingIsPrintedOtherwise) {
    // Each of these mounts one of the test's files over the file named.
    const auto hide = [this](const std::string& file, const std::string& over) {
        return "mount --bind " + ShellQuoted((dir.path() / file).string()) + " " +
               ShellQuoted(over);
    };
    const FailureKind kinds[] = {
        {"office module missing",
         "report.docx",
         false,
         {},
         ExitStatusOf(kResultNotConverted),
         {"module pagecast-office.so cannot be loaded: ", "cannot open shared object file",
          "automation object Word.Application cannot be created: HRESULT 0x80080005",
          "result -1: unrecognised source kind, a PDF source without pictures wanted, or the "
          "office export failed"},
         false},
        {"document refused by LibreOffice",
         "not-a-document.docx",
         true,
         {},
         ExitStatusOf(kResultNotConverted),
         // Its end is traced either as agreed or as ended: LibreOffice may close the connection
         // before its answer to the order to terminate reaches us.
         {"automation call failed: member ",
          "(method), HRESULT 0x80020009, LibreOffice says: ", "result -1: "},
         false},
        {"LibreOffice not installed",
         "report.docx",
         true,
         "mount -t tmpfs none " PAGECAST_LIBREOFFICE_PROGRAM_DIR "/..",
         ExitStatusOf(kResultNotConverted),
         {"module pagecast-office.so cannot be loaded: ", "libuno",
          "automation object Word.Application cannot be created", "result -1: "},
         false},
        {"LibreOffice's program cannot be run",
         "report.docx",
         true,
         hide("not-a-program", kOfficeProgram),
         ExitStatusOf(kResultNotConverted),
         {std::string("LibreOffice cannot be started: ") + kOfficeProgram + ": Permission denied",
          "automation object Word.Application cannot be created", "result -1: "},
         false},
        {"LibreOffice ends as it starts",
         "report.docx",
         true,
         hide("failing-office", kOfficeProgram),
         ExitStatusOf(kResultNotConverted),
         // 3 as the stand-in exits, or 127 where confinement keeps it from running its shell
         {"LibreOffice ended with exit status ",
          "automation object Word.Application cannot be created", "result -1: "},
         false},
        // No stranger's document is read but by the confined parser: without it, none goes in.
        {"the parser program unusable",
         "report.docx",
         true,
         hide("not-a-program", (dir.path() / "bin" / "pagecast-parser").string()),
         ExitStatusOf(kResultNotConverted),
         {"pagecast-parser cannot be found beside the program or in ../lib/pagecast: the package "
          "check fails",
          "LibreOffice says: the document cannot be checked for links", "result -1: "},
         false},
        {"Ghostscript's library unusable",
         "damaged.pdf",
         false,
         hide("not-a-program", GhostscriptLibraryFile()),
         ExitStatusOf(kResultNoGhostscriptInstance),
         {"Ghostscript's library cannot be loaded: ", "result 1: "},
         false},
        {"damaged PDF",
         "damaged.pdf",
         false,
         {},
         ExitStatusOf(kResultGhostscriptFailed),
         {"result 2: Ghostscript could not render the PDF"},
         true},
    };
    std::string notRun;
    for (const FailureKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        if (!kind.mountScript.empty() && !MountNamespacesWork()) {
            notRun += std::string(" ") + kind.name + ";";
            continue;
        }
        const ProgramRun traced = Run(kind, true);
        EXPECT_EQ(traced.exitCode, kind.exitCode) << traced.standardError;
        EXPECT_EQ(traced.standardOutput, "");
        const std::vector<std::string> lines = TraceLines(traced.standardError);
        std::size_t line = 0;
        for (const std::string& expected : kind.traced) {
            while (line < lines.size() && lines[line].find(expected) == std::string::npos)
                ++line;
            EXPECT_LT(line, lines.size()) << "not traced: " << expected << "\n"
                                          << traced.standardError;
        }
        EXPECT_EQ(TraceLines(traced.standardError).size(),
                  kind.othersWrite ? lines.size() : Lines(traced.standardError).size())
            << "every line of the program's own is a trace line:\n"
            << traced.standardError;

        const ProgramRun silent = Run(kind, false);
        EXPECT_EQ(silent.exitCode, kind.exitCode);
        EXPECT_EQ(silent.standardOutput, "");
        EXPECT_TRUE(TraceLines(silent.standardError).empty()) << silent.standardError;
        if (kind.othersWrite)
            EXPECT_NE(silent.standardError, "") << "Ghostscript's own error lines";
        else
            EXPECT_EQ(silent.standardError, "");
    }
    EXPECT_TRUE(fs::is_empty(out()));
    if (!notRun.empty())
        GTEST_SKIP() << "no mount namespace can be made here (root, or user namespaces, needed); "
                        "not run:"
                     << notRun;
}

TEST_F(TraceTest, ASuccessIsTracedAsSuch) {
    WriteFile((dir.path() / "one.pdf").string(), MakeTestPdf(1));
    const FailureKind pdf{"PDF", "one.pdf", false, {}, 0, {}, false};
    const ProgramRun run = Run(pdf, true);
    EXPECT_EQ(run.exitCode, 0);
    // Besides which confinement is on, the outcome alone.
    std::vector<std::string> lines = Lines(run.standardError);
    std::erase_if(lines, [](const std::string& line) {
        return line.starts_with("pagecast: Ghostscript confined") ||
               line.starts_with("pagecast: Ghostscript not confined");
    });
    EXPECT_EQ(lines, std::vector<std::string>{"pagecast: result 0: success"}) << run.standardError;
}

} // namespace
