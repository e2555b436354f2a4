// SPDX-License-Identifier: AGPL-3.0-or-later
// Ghostscript locked down the way a command-line run locks its engines down, each case in a child
// process of its own, since a policy cannot be lifted again. Ghostscript runs with its own file
// safety off (-dNOSAFER) over a PostScript document that tries each file, so only the
// confinement stands between a document and the files around it.
#include "PathText.h"
#include "ScopedTempDir.h"
#include "TestPdf.h"

#include "platform/confine/Landlock.h"
#include "platform/kernel/MitigationPolicy.h"

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <ghostscript/iapi.h>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs the body in a child process and gives its exit status.
int InChild(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void LockDown() {
    PROCESS_MITIGATION_SYSTEM_CALL_DISABLE_POLICY lockdown{};
    lockdown.DisallowWin32kSystemCalls = 1;
    SetProcessMitigationPolicy(ProcessSystemCallDisablePolicy, &lockdown, sizeof(lockdown));
}

struct Output {
    std::string text;
    std::thread::id writer;
};

int GSDLLCALL TakeOutput(void* handle, const char* str, int len) {
    auto* output = static_cast<Output*>(handle);
    output->text.append(str, static_cast<std::size_t>(len));
    output->writer = std::this_thread::get_id();
    return len;
}

// Ghostscript over the document with the program's own output pattern; what it printed.
Output RunGhostscript(const fs::path& document, const fs::path& outputFolder,
                      std::vector<std::string> extra = {}) {
    std::vector<std::string> arguments = {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dNOSAFER"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    // Ghostscript reads the pattern as a format: a percent sign of the folder's is doubled.
    arguments.push_back("-sOutputFile=" + PercentDoubled((outputFolder / "").string()) +
                        "_%03d.jpg");
    arguments.push_back(document.string());
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    Output output;
    void* instance = nullptr;
    if (gsapi_new_instance(&instance, nullptr) < 0)
        return output;
    gsapi_set_stdio_with_handle(instance, nullptr, &TakeOutput, &TakeOutput, &output);
    gsapi_init_with_args(instance, static_cast<int>(argv.size()), argv.data());
    gsapi_exit(instance);
    gsapi_delete_instance(instance);
    return output;
}

bool CanCreate(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    return fd >= 0;
}

class GhostscriptConfinement : public ::testing::Test {
protected:
    void SetUp() override {
        if (platform::LandlockAbi() == 0)
            GTEST_SKIP() << "the kernel offers no Landlock";
        for (const fs::path& folder : {documents(), render(), elsewhere()})
            fs::create_directories(folder);
        WriteFile(pdf().string(), MakeTestPdf(1));
        WriteFile((documents() / "neighbour.txt").string(), "beside the document");
    }
    fs::path documents() const { return dir.path() / "documents"; }
    fs::path pdf() const { return documents() / "one.pdf"; }
    fs::path render() const { return dir.path() / "render"; }
    fs::path elsewhere() const { return dir.path() / "elsewhere"; }

    // A PostScript document that tries each access and prints "yes" or "no" for each.
    fs::path Probe(const std::vector<std::pair<std::string, const char*>>& accesses) const {
        std::string program;
        for (const auto& [path, mode] : accesses) {
            program += "{ (" + path + ") (" + mode + ") file closefile } stopped ";
            program += "{ (no\\n) } { (yes\\n) } ifelse print flush\n";
        }
        const fs::path probe = documents() / "probe.ps";
        WriteFile(probe.string(), program);
        return probe;
    }

    ScopedTempDir dir;
};

TEST_F(GhostscriptConfinement, ADocumentReachesOnlyItselfGhostscriptsResourcesAndTheRenderFolder) {
    struct Case {
        const char* what;
        std::string path;
        const char* mode;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"read the document", (documents() / "probe.ps").string(), "r", true},
        {"read Ghostscript's resources", "/usr/share/ghostscript", "r", true},
        {"write the render folder", (render() / "_001.jpg").string(), "w", true},
        {"read beside the document", (documents() / "neighbour.txt").string(), "r", false},
        {"write beside the document", (documents() / "planted").string(), "w", false},
        {"write elsewhere", (elsewhere() / "planted").string(), "w", false},
        {"read the user's files", "/etc/passwd", "r", false},
    };
    std::vector<std::pair<std::string, const char*>> accesses;
    for (const Case& c : cases)
        accesses.emplace_back(c.path, c.mode);
    // Ghostscript's resources are a folder, which PostScript cannot open: a file of it stands in.
    for (const auto& entry : fs::recursive_directory_iterator("/usr/share/ghostscript")) {
        if (entry.path().filename() == "gs_init.ps") {
            accesses[1].first = entry.path().string();
            break;
        }
    }
    const fs::path probe = Probe(accesses);
    const fs::path answers = dir.path() / "answers";
    const int status = InChild([&] {
        LockDown();
        const Output output = RunGhostscript(probe, render(), {"-dNODISPLAY"});
        // The program's own thread stays free: its handlers ran there, and it reaches on.
        const bool handledHere = output.writer == std::this_thread::get_id();
        WriteFile(answers.string(), output.text);
        return handledHere && CanCreate(elsewhere() / "after") ? 0 : 1;
    });
    ASSERT_EQ(status, 0) << "the program's thread was confined, or its handlers ran elsewhere";
    std::istringstream lines(ReadFile(answers.string()));
    std::string line;
    for (const Case& c : cases) {
        ASSERT_TRUE(std::getline(lines, line)) << "no answer for: " << c.what;
        EXPECT_EQ(line, c.allowed ? "yes" : "no") << c.what;
    }
}

TEST_F(GhostscriptConfinement, GhostscriptRendersIntoTheRenderFolderAndNothingElsewhere) {
    const fs::path document = documents() / "plants.ps";
    WriteFile(document.string(), "{ (" + (elsewhere() / "planted").string() +
                                     ") (w) file closefile } stopped pop\n"
                                     "newpath 10 10 moveto 100 100 lineto stroke showpage\n");
    const int status = InChild([&] {
        LockDown();
        RunGhostscript(document, render(), {"-sDEVICE=jpeg", "-r20"});
        return 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(FileNames(render()), (std::vector<std::string>{"_001.jpg"}));
    EXPECT_TRUE(fs::is_empty(elsewhere()));
}

TEST_F(GhostscriptConfinement, ADialogRunIsNotConfined) {
    const fs::path probe = Probe({{(documents() / "neighbour.txt").string(), "r"},
                                  {(elsewhere() / "planted").string(), "w"}});
    const fs::path answers = dir.path() / "answers";
    const int status = InChild([&] {
        WriteFile(answers.string(), RunGhostscript(probe, render(), {"-dNODISPLAY"}).text);
        return 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadFile(answers.string()), "yes\nyes\n");
}

} // namespace
