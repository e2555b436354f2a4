// SPDX-License-Identifier: AGPL-3.0-or-later
// The built program run by every kind of account that runs it: an ordinary local account, the
// same and root where account lookups read files only (as in most container images), a uid
// without any entry, and an account whose home is unset, missing or closed. Each converts every
// office kind and a PDF, confined and as on a kernel without Landlock or user namespaces, with
// LibreOffice's control pipes named after the uid, open to the account alone, in its profile and
// never in /tmp.
#include "LinkedPictures.h"
#include "PathText.h"
#include "TestAccount.h"
#include "platform/libreoffice/OfficeProgram.h"

#include <cstring>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The control pipes of one pagecast process's LibreOffices in the folder or beneath it, with
// their owners and modes, and those of the folders they are in.
struct PipeSeen {
    std::string name;
    uid_t owner;
    mode_t mode;
    mode_t folderMode;
};
std::vector<PipeSeen> PipesOf(pid_t pagecast, const fs::path& folder = "/tmp") {
    std::vector<PipeSeen> pipes;
    const std::string mark = "pagecast-" + std::to_string(pagecast) + "-";
    std::error_code error;
    for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        struct stat st, in;
        const std::string name = entry->path().filename().string();
        if (name.find(mark) != std::string::npos && ::lstat(entry->path().c_str(), &st) == 0 &&
            ::lstat(entry->path().parent_path().c_str(), &in) == 0)
            pipes.push_back({name, st.st_uid, st.st_mode & 0777, in.st_mode & 0777});
        if (folder == "/tmp")
            entry.disable_recursion_pending();
    }
    return pipes;
}

class AccountTest : public OfficeProgramTest {
protected:
    // Prepares the test's folders for the account; false, with the test skipped, when the
    // account cannot be had here.
    bool BecomeAccount(Account account) {
        m_as = std::make_unique<RunAs>(account, dir.path());
        if (!m_as->whyNot().empty()) {
            skipped = m_as->whyNot();
            return false;
        }
        fs::permissions(dir.path(),
                        fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        for (const char* name : {"report.docx", "workbook.xlsx", "slides.pptx"})
            Fixture(name);
        WriteFile((dir.path() / "three.pdf").string(), MakeTestPdf(3));
        m_as->GiveAway(dir.path());
        if (std::string why = m_as->WhyUnreachable(program()); !why.empty()) {
            skipped = why;
            return false;
        }
        return true;
    }
    // Runs the program as the account on the source into a fresh output folder, watching its
    // LibreOffice's pipes while it runs; unless `kept`, LibreOffice and its pipe must be gone
    // after it.
    ProgramRun ConvertAs(const fs::path& source, bool confined, const ProgramEnvironment& env,
                         std::vector<PipeSeen>& pipes, bool kept = false) {
        const fs::path folder = out() / (source.filename().string() + (confined ? "-c" : "-u"));
        fs::create_directories(folder);
        m_as->GiveAway(folder);
        std::vector<std::string> command = {
            program().string(), source.string(), folder.string(), "1", "1", "20"};
        if (!confined)
            command.insert(command.begin(), WITHOUT_CONFINEMENT);
        ChildProgram child(m_as->Command(command), env);
        const pid_t pid = child.pid();
        WaitFor(
            [&] {
                // Its profiles are in the account's home, or temporary ones in its TMPDIR.
                for (const fs::path& profiles : {dir.path(), fs::temp_directory_path()}) {
                    for (const PipeSeen& pipe : PipesOf(pid, profiles))
                        pipes.push_back(pipe);
                }
                for (const PipeSeen& pipe : PipesOf(pid))
                    m_shared.push_back(pipe);
                return ::kill(pid, 0) != 0 || !StillRunning(pid);
            },
            300s);
        ProgramRun run = child.Wait();
        EXPECT_FALSE(child.TimedOut());
        if (!kept) {
            EXPECT_TRUE(WaitFor([&] { return OfficeProcessesOf(pid).empty(); }, 30s))
                << "LibreOffice did not end after the conversion";
            EXPECT_TRUE(PipesOf(pid).empty()) << "a control pipe was left in /tmp";
        }
        if (run.exitCode == 0) {
            std::vector<std::string> names = FileNames(folder);
            EXPECT_TRUE(std::find(names.begin(), names.end(), "_001.jpg") != names.end()) << source;
        }
        return run;
    }
    void ExpectPrivatePipes(const std::vector<PipeSeen>& pipes) {
        for (const PipeSeen& pipe : pipes) {
            EXPECT_TRUE(pipe.name.starts_with("OSL_PIPE_" + std::to_string(m_as->uid()) + "_"))
                << pipe.name << ": LibreOffice could not name its user";
            EXPECT_EQ(pipe.owner, m_as->uid()) << pipe.name;
            EXPECT_EQ(pipe.mode, 0700u) << pipe.name << " is open to others";
            EXPECT_EQ(pipe.folderMode, 0700u) << pipe.name << "'s folder is open to others";
        }
        EXPECT_TRUE(m_shared.empty()) << m_shared.front().name << " was made in /tmp";
    }
    ProgramEnvironment AccountEnvironment() {
        const fs::path home = dir.path() / "home";
        fs::create_directories(home);
        m_as->GiveAway(home);
        ProgramEnvironment env = Environment({{"HOME", home.string()}, {"PAGECAST_TRACE", "1"}});
        return env;
    }

    std::unique_ptr<RunAs> m_as;
    std::string skipped;
    std::vector<PipeSeen> m_shared; // pipes seen in /tmp
};

class EveryAccountTest : public AccountTest,
                         public ::testing::WithParamInterface<std::tuple<Account, bool>> {};

TEST_P(EveryAccountTest, ConvertsEveryKindWithPipesOfItsOwn) {
    const auto& [account, confined] = GetParam();
    if (!BecomeAccount(account))
        GTEST_SKIP() << skipped;
    const ProgramEnvironment env = AccountEnvironment();
    std::vector<PipeSeen> pipes;
    for (const char* name : {"report.docx", "workbook.xlsx", "slides.pptx", "three.pdf"}) {
        SCOPED_TRACE(name);
        const ProgramRun run = ConvertAs(dir.path() / name, confined, env, pipes);
        EXPECT_EQ(run.exitCode, 0) << run.standardError;
        if (!confined) {
            EXPECT_EQ(run.standardError.find("Landlock to"), std::string::npos);
        }
    }
    EXPECT_FALSE(pipes.empty()) << "LibreOffice's pipe was never seen";
    ExpectPrivatePipes(pipes);
}

INSTANTIATE_TEST_SUITE_P(
    Accounts, EveryAccountTest,
    ::testing::Combine(::testing::Values(Account::Ordinary, Account::OrdinaryFilesOnly,
                                         Account::RootFilesOnly, Account::WithoutEntry),
                       ::testing::Bool()),
    [](const auto& instance) {
        return std::string(NameOf(std::get<0>(instance.param))) +
               (std::get<1>(instance.param) ? "_Confined" : "_Unconfined");
    });

// A home that cannot hold the profiles: LibreOffice then works in a temporary profile.
struct Home {
    const char* what;
    void (*prepare)(const fs::path& home, ProgramEnvironment& env);
};

const Home kHomes[] = {
    {"unset", [](const fs::path&, ProgramEnvironment& env) { env.unset.push_back("HOME"); }},
    {"missing",
     [](const fs::path& home, ProgramEnvironment& env) {
         env.set.emplace_back("HOME", (home / "gone").string());
     }},
    {"not writable",
     [](const fs::path& home, ProgramEnvironment& env) {
         fs::permissions(home, fs::perms::owner_read | fs::perms::owner_exec);
         env.set.emplace_back("HOME", home.string());
     }},
};

TEST_F(AccountTest, AHomeUnsetMissingOrClosedStillConverts) {
    if (!BecomeAccount(Account::Ordinary))
        GTEST_SKIP() << skipped;
    const fs::path home = dir.path() / "home";
    for (const Home& kind : kHomes) {
        SCOPED_TRACE(kind.what);
        fs::create_directories(home);
        m_as->GiveAway(home);
        // The cache folder follows the home here, as it does where nothing sets it.
        ProgramEnvironment env{{"HOME", "XDG_CACHE_HOME"},
                               {{"TMPDIR", temp().string()}, {"PAGECAST_TRACE", "1"}}};
        kind.prepare(home, env);
        std::vector<PipeSeen> pipes;
        const ProgramRun run = ConvertAs(dir.path() / "report.docx", true, env, pipes);
        EXPECT_EQ(run.exitCode, 0) << run.standardError;
        ExpectPrivatePipes(pipes);
        fs::permissions(home, fs::perms::owner_all);
        fs::remove_all(out());
        fs::create_directories(out());
    }
}

// Without Landlock, the file guard decides on the file it opened: another account that swaps a
// link between a file LibreOffice may read and one of the user's private files, while a document
// names the link hundreds of times, never gets the private one drawn.
TEST_F(AccountTest, ALinkSwappedByAnotherAccountNeverDrawsAPrivateFile) {
    if (!BecomeAccount(Account::Ordinary))
        GTEST_SKIP() << skipped;
    TestAccount other;
    if (!other.whyNot().empty())
        GTEST_SKIP() << other.whyNot();
    const ProgramEnvironment env = AccountEnvironment();
    // The user's own fonts folder is one LibreOffice may read; the private folder is not.
    const fs::path home = dir.path() / "home";
    const fs::path allowed = home / ".fonts" / "public.bmp";
    const fs::path secret = dir.path() / "private" / "secret.bmp";
    fs::create_directories(allowed.parent_path());
    fs::create_directories(secret.parent_path());
    WriteFile(allowed.string(), SolidBmp(11, 7, 0x00FF00));
    WriteFile(secret.string(), SolidBmp(37, 23, 0xFF0000));
    fs::permissions(secret.parent_path(), fs::perms::owner_all);
    m_as->GiveAway(home);
    m_as->GiveAway(secret.parent_path());
    // The other account's folder, open for the user to look into.
    const fs::path swap = dir.path() / "swap";
    fs::create_directories(swap);
    ASSERT_EQ(::chown(swap.c_str(), other.uid(), other.gid()), 0);
    const fs::path link = swap / "picture.bmp";
    std::string fields;
    for (int i = 0; i < 400; ++i)
        fields +=
            "{\\field{\\*\\fldinst INCLUDEPICTURE \"" + FileUrl(link) + "\" \\\\d}{\\fldrslt }}\n";
    const fs::path source = dir.path() / "swapped.doc";
    WriteFile(source.string(),
              "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times;}}\\pard Links\\par\n" + fields + "}\n");
    m_as->GiveAway(source);

    // The other account swaps the link as fast as it can until the conversion is over.
    const std::string next = (swap / "next").string();
    const pid_t swapper = ::fork();
    ASSERT_GE(swapper, 0);
    if (swapper == 0) {
        if (::setgid(other.gid()) != 0 || ::setuid(other.uid()) != 0)
            ::_exit(1);
        for (unsigned long i = 0;; ++i) {
            ::unlink(next.c_str());
            if (::symlink(i % 2 == 0 ? allowed.c_str() : secret.c_str(), next.c_str()) == 0)
                ::rename(next.c_str(), link.c_str());
        }
    }
    std::vector<PipeSeen> pipes;
    const ProgramRun run = ConvertAs(source, false, env, pipes);
    ::kill(swapper, SIGKILL);
    ::waitpid(swapper, nullptr, 0);
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    const fs::path pdf = out() / "swapped.doc-u" / "swapped.pdf";
    EXPECT_TRUE(DrawsPictureOfSize(pdf, 11, 7)) << "no field was drawn at all: the test proves "
                                                   "nothing";
    EXPECT_FALSE(DrawsPictureOfSize(pdf, 37, 23)) << "the private picture was drawn";
}

// The sockets of the user's in /tmp and beneath the folder: LibreOffice's control pipes, and the
// keeper's of a kept LibreOffice.
std::vector<fs::path> SocketsOf(uid_t uid, const fs::path& folder) {
    std::vector<fs::path> sockets;
    std::error_code error;
    const auto look = [&](const fs::path& path) {
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == uid)
            sockets.push_back(path);
    };
    for (const auto& entry : fs::directory_iterator("/tmp", error))
        look(entry.path());
    for (const auto& entry : fs::recursive_directory_iterator(folder, error))
        look(entry.path());
    return sockets;
}

// A LibreOffice kept for the user's next document is the user's alone: another account can
// neither connect to its control pipe or its keeper, nor adopt it by running the program with
// the user's cache folder.
TEST_F(AccountTest, AKeptLibreOfficeIsNeitherAdoptedNorReachedByAnotherAccount) {
    if (!BecomeAccount(Account::Ordinary))
        GTEST_SKIP() << skipped;
    RunAs other(Account::Ordinary, dir.path());
    if (!other.whyNot().empty())
        GTEST_SKIP() << other.whyNot();
    if (const std::string why = other.WhyUnreachable(program()); !why.empty())
        GTEST_SKIP() << why;
    ProgramEnvironment env = AccountEnvironment();
    env.set.emplace_back("PAGECAST_OFFICE_KEEP", "120");
    std::vector<PipeSeen> pipes;
    ASSERT_EQ(ConvertAs(dir.path() / "report.docx", true, env, pipes, true).exitCode, 0);
    const std::vector<fs::path> sockets = SocketsOf(m_as->uid(), dir.path());
    ASSERT_GE(sockets.size(), 2u) << "no LibreOffice was kept";

    // Each socket, tried by the other account: some are out of its sight, none lets it in.
    for (const fs::path& socket : sockets) {
        SCOPED_TRACE(socket.string());
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::setgid(other.gid()) != 0 || ::setuid(other.uid()) != 0)
                ::_exit(2);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            ::_exit(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? 1
                                                                                              : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other account got in";
    }

    // The other account's own conversion with the user's cache folder starts a LibreOffice of
    // its own.
    fs::create_directories(dir.path() / "other-out");
    ASSERT_EQ(::chown((dir.path() / "other-out").c_str(), other.uid(), other.gid()), 0);
    const fs::path otherHome = dir.path() / "other-home";
    fs::create_directories(otherHome);
    other.GiveAway(otherHome);
    const ProgramRun run =
        RunProgram(other.Command({program().string(), (dir.path() / "report.docx").string(),
                                  (dir.path() / "other-out").string(), "1", "0", "72"}),
                   {{},
                    {{"HOME", otherHome.string()},
                     {"XDG_CACHE_HOME", cache().string()},
                     {"TMPDIR", (otherHome).string()},
                     {"PAGECAST_TRACE", "1"}}});
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_EQ(run.standardError.find("LibreOffice adopted"), std::string::npos)
        << run.standardError;
    EXPECT_TRUE(EndKeptOffices(profiles(), program()));
}

} // namespace
