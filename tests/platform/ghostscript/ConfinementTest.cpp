// Ghostscript confined the way a command-line run confines it, each case in a child process of its
// own, since a confinement cannot be lifted again. Ghostscript runs with its own file safety off
// (-dNOSAFER), so only the confinement stands between a document and the files around it.
#include "ScopedTempDir.h"
#include "TestPdf.h"

#include "platform/confine/Landlock.h"
#include "platform/ghostscript/Confinement.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <ghostscript/iapi.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs the body in a child process and gives its exit status.
int InChild(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    // _exit ends the child at once, without running exit handlers or flushing buffered output
    // copied from the parent, and keeps it from going on into the rest of the test.
    if (pid == 0)
        ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal gives 128 plus the signal's number, so a segmentation fault (11)
    // reads as 139 and is not taken for success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Ghostscript over the PDF with the arguments after the fixed ones; its result code.
int RunGhostscript(std::vector<std::string> arguments) {
    // The first argument stands in the program name's slot, so the options proper start at the
    // second.
    arguments.insert(arguments.begin(), {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dNOSAFER"});
    // These pointers lead into the strings' own buffers, so the arguments must not be changed or
    // moved until Ghostscript is done with them.
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    void* instance = nullptr;
    if (gsapi_new_instance(&instance, nullptr) < 0)
        return -1;
    // The code is kept past the clean-up: gsapi_exit has to follow the initialisation, even a
    // failed one, and come before the instance is deleted.
    const int code = gsapi_init_with_args(instance, static_cast<int>(argv.size()), argv.data());
    gsapi_exit(instance);
    gsapi_delete_instance(instance);
    return code;
}

// A document's own PostScript writing a file.
void WriteWithPostScript(const fs::path& path) {
    // The path goes unescaped into a PostScript string, so it must hold no backslash or unbalanced
    // parenthesis. The result code is dropped, since callers look for the file itself.
    RunGhostscript({"-dNODISPLAY", "-c", "(" + path.string() + ") (w) file (x) writestring"});
}

bool CanCreate(const fs::path& path) {
    // O_EXCL makes the open fail on a file already there, so true means this call created it. The
    // file stays, and a second call on the same path gives false.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    return fd >= 0;
}

bool CanRead(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0)
        ::close(fd);
    return fd >= 0;
}

class GhostscriptConfinement : public ::testing::Test {
protected:
    void SetUp() override {
        if (platform::LandlockAbi() == 0)
            GTEST_SKIP() << "the kernel offers no Landlock";
        // The folders and files are made before a test forks, while nothing is confined yet.
        for (const fs::path& folder : {documents(), out(), work(), elsewhere()})
            fs::create_directories(folder);
        WriteFile(pdf().string(), MakeTestPdf(1));
        WriteFile((documents() / "neighbour.txt").string(), "beside the PDF");
    }
    fs::path documents() const { return dir.path() / "documents"; }
    fs::path pdf() const { return documents() / "one.pdf"; }
    fs::path out() const { return dir.path() / "out"; }
    fs::path work() const { return dir.path() / "work"; }
    fs::path elsewhere() const { return dir.path() / "elsewhere"; }

    // Confines the child as a command-line run does, unless told it is a dialog run.
    void Confine(bool commandLine = true) const {
        // This call has to come first: without it, ConfineGhostscriptTo leaves the process free,
        // which is what the dialog case checks. It is also the only one told of the work folder.
        if (commandLine)
            AllowProcessConfinement((Wide(work()) + L"/").c_str());
        ConfineGhostscriptTo(Wide(pdf()).c_str(), (Wide(out()) + L"/").c_str());
    }

    ScopedTempDir dir;
};

TEST_F(GhostscriptConfinement, ReachesOnlyThePdfItsResourcesTheOutputAndTheWorkFolder) {
    struct Case {
        const char* what;
        std::function<bool()> reached;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"read the PDF", [&] { return CanRead(pdf()); }, true},
        {"read Ghostscript's resources",
         [] {
             // is_empty has to open the folder, which takes the right to read it, and it throws on
             // a missing path, so existence is tested first.
             return fs::exists("/usr/share/ghostscript") && !fs::is_empty("/usr/share/ghostscript");
         },
         true},
        {"write the output folder", [&] { return CanCreate(out() / "_001.jpg"); }, true},
        {"write the work folder", [&] { return CanCreate(work() / "scratch"); }, true},
        {"read beside the PDF", [&] { return CanRead(documents() / "neighbour.txt"); }, false},
        {"write beside the PDF", [&] { return CanCreate(documents() / "planted"); }, false},
        {"write elsewhere", [&] { return CanCreate(elsewhere() / "planted"); }, false},
        {"read the user's files", [] { return CanRead("/etc/shadow") || CanRead("/root"); }, false},
    };
    const int status = InChild([&] {
        Confine();
        // The first case that differs ends the child with its index plus one, as 0 means all
        // agreed: "read beside the PDF", at index 4, gives 5.
        for (std::size_t i = 0; i < cases.size(); ++i) {
            if (cases[i].reached() != cases[i].allowed)
                return static_cast<int>(i) + 1;
        }
        return 0;
    });
    ASSERT_EQ(status, 0) << "wrong for: " << cases.at(static_cast<std::size_t>(status) - 1).what;
}

TEST_F(GhostscriptConfinement, GhostscriptRendersIntoTheOutputFolderAndWritesNothingElsewhere) {
    const int status = InChild([&] {
        Confine();
        // This attempt and the next aim outside the output folder and their results are ignored;
        // the parent finds the folder empty if both were stopped. Only the last run's code becomes
        // the exit status.
        WriteWithPostScript(elsewhere() / "planted.txt");
        RunGhostscript({"-sDEVICE=jpeg", "-sOutputFile=" + (elsewhere() / "_%03d.jpg").string(),
                        pdf().string()});
        return RunGhostscript({"-sDEVICE=jpeg", "-r20",
                               "-sOutputFile=" + (out() / "_%03d.jpg").string(), pdf().string()});
    });
    EXPECT_EQ(status, 0);
    // The one page fills %03d as 001, and comparing the whole list also catches any stray file.
    EXPECT_EQ(FileNames(out()), (std::vector<std::string>{"_001.jpg"}));
    EXPECT_TRUE(fs::is_empty(elsewhere()));
}

TEST_F(GhostscriptConfinement, ADialogRunIsNotConfined) {
    const int status = InChild([&] {
        Confine(false);
        WriteWithPostScript(elsewhere() / "planted.txt");
        return CanRead(documents() / "neighbour.txt") ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(fs::exists(elsewhere() / "planted.txt"));
}

} // namespace
