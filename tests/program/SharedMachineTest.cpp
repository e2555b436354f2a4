// SPDX-License-Identifier: AGPL-3.0-or-later
// The built program on a machine shared with another real account, which squats every name in
// /tmp that LibreOffice once used; and the LibreOffices that cannot be trusted, or were started
// another way than a run would start them, which are given up, never started, or not adopted.
#include "PathText.h"
#include "TestAccount.h"
#include "platform/libreoffice/OfficeProgram.h"
#include "platform/libreoffice/profile/PersistentProfiles.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <glob.h>
#include <grp.h>
#include <memory>
#include <poll.h>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// LibreOffice's single-instance pipe is named after the MD5 of its profile's URL in UTF-16LE,
// each byte of the digest in hex without its leading zero.
std::string InstancePipeHash(const std::string& profileUrl, const fs::path& scratch) {
    std::string utf16;
    for (char c : profileUrl) // a file URL is ASCII: every character is percent-encoded or plain
        utf16 += std::string{c, '\0'};
    const fs::path bytes = scratch / "profile-url.utf16";
    WriteFile(bytes.string(), utf16);
    const std::string digest = RunProgram({"/usr/bin/md5sum", bytes.string()}).standardOutput;
    fs::remove(bytes);
    if (digest.size() < 32)
        return {};
    std::string hash;
    for (std::size_t i = 0; i < 16; ++i) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%x",
                      static_cast<unsigned>(std::stoul(digest.substr(2 * i, 2), nullptr, 16)));
        hash += hex;
    }
    return hash;
}

// What a squatter left at a name: whether it is still there, of the kind it made, and its own.
bool StillTheirs(const fs::path& path, uid_t owner, mode_t kind) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && st.st_uid == owner && (st.st_mode & S_IFMT) == kind;
}

// Another account, in a process of its own, squatting in /tmp: at each of the single-instance
// names, an empty file or a socket that listens (and counts who connects); and, for every
// LibreOffice on the victim's profiles that it sees in /proc, a file at the control pipe's name
// its command line gives away. After fork the child makes system calls only: the test may have
// threads, whose locks a forked child cannot take.
class Squatter {
public:
    enum Kind { Files, Sockets };
    Squatter(const TestAccount& account, uid_t victim, const std::vector<fs::path>& names,
             Kind kind, const fs::path& profiles) {
        const std::string marker = "-env:UserInstallation=" + FileUrl(profiles) + "/profile-";
        const std::string prefix = "/tmp/OSL_PIPE_" + std::to_string(victim) + "_";
        std::vector<sockaddr_un> addresses(names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            addresses[i].sun_family = AF_UNIX;
            std::snprintf(addresses[i].sun_path, sizeof addresses[i].sun_path, "%s",
                          names[i].c_str());
        }
        int report[2], stop[2];
        if (::pipe2(report, O_CLOEXEC) != 0 || ::pipe2(stop, O_CLOEXEC) != 0)
            return;
        m_pid = ::fork();
        if (m_pid < 0)
            return;
        if (m_pid == 0) {
            ::close(report[0]);
            ::close(stop[1]);
            if (::setgroups(0, nullptr) != 0 || ::setgid(account.gid()) != 0 ||
                ::setuid(account.uid()) != 0)
                ::_exit(1);
            Squat(addresses, kind, marker, prefix, report[1], stop[0]);
        }
        ::close(report[1]);
        ::close(stop[0]);
        m_report = report[0];
        m_stop = stop[1];
        // Ready once every name is taken.
        pollfd ready{m_report, POLLIN, 0};
        char byte = 0;
        m_ready = ::poll(&ready, 1, 30000) == 1 && ::read(m_report, &byte, 1) == 1 && byte == 'r';
    }
    ~Squatter() { Stop(); }
    Squatter(const Squatter&) = delete;
    Squatter& operator=(const Squatter&) = delete;

    bool ready() const { return m_ready; }
    // Ends the squatter, leaving what it made, and reads its report.
    void Stop() {
        if (m_pid <= 0)
            return;
        ::close(m_stop);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        char buffer[4096];
        std::string text;
        for (ssize_t n; (n = ::read(m_report, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        ::close(m_report);
        for (std::size_t at = 0; at < text.size();) {
            if (text[at] == 'c') {
                ++m_connections;
                ++at;
            } else if (text[at] == 'f') {
                const std::size_t end = text.find('\n', at);
                m_accepts.emplace_back(text.substr(at + 1, end - at - 1));
                at = end == std::string::npos ? text.size() : end + 1;
            } else {
                ++at;
            }
        }
    }
    int connections() const { return m_connections; }
    // The files it made at control pipes' names.
    const std::vector<fs::path>& acceptNames() const { return m_accepts; }

private:
    [[noreturn]] static void Squat(const std::vector<sockaddr_un>& addresses, Kind kind,
                                   const std::string& marker, const std::string& prefix, int report,
                                   int stop) {
        // Room for the single-instance names of as many profiles as any machine has.
        pollfd watched[1024] = {{stop, POLLIN, 0}};
        nfds_t count = 1;
        for (const sockaddr_un& address : addresses) {
            if (count == std::size(watched))
                ::_exit(2);
            ::unlink(address.sun_path); // what it made before
            if (kind == Files) {
                const int fd =
                    ::open(address.sun_path, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
                if (fd < 0)
                    ::_exit(2);
                ::close(fd);
                continue;
            }
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (fd < 0 ||
                ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
                ::chmod(address.sun_path, 0777) != 0 || ::listen(fd, 16) != 0)
                ::_exit(3);
            watched[count++] = {fd, POLLIN, 0};
        }
        if (::write(report, "r", 1) != 1)
            ::_exit(4);
        for (;;) {
            if (::poll(watched, count, 20) < 0 && errno != EINTR)
                ::_exit(5);
            if (watched[0].revents != 0)
                ::_exit(0);
            for (nfds_t i = 1; i < count; ++i) {
                const int connection = ::accept4(watched[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (connection >= 0) {
                    [[maybe_unused]] ssize_t said = ::write(report, "c", 1);
                    ::close(connection);
                }
            }
            SquatAcceptNames(marker, prefix, report);
        }
    }

    // Reads every process's command line, as any account may.
    static void SquatAcceptNames(const std::string& marker, const std::string& prefix, int report) {
        static constexpr char kAccept[] = "--accept=pipe,name=";
        struct Entry {
            std::uint64_t inode;
            std::int64_t next;
            unsigned short length;
            unsigned char type;
            char name[1];
        };
        const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (proc < 0)
            return;
        alignas(8) char entries[8192];
        for (long n; (n = ::syscall(SYS_getdents64, proc, entries, sizeof entries)) > 0;) {
            for (long at = 0; at < n;) {
                const Entry* entry = reinterpret_cast<const Entry*>(entries + at);
                at += entry->length;
                if (entry->name[0] < '1' || entry->name[0] > '9')
                    continue;
                char path[64] = "/proc/";
                std::strncat(path, entry->name, 20);
                std::strcat(path, "/cmdline");
                const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
                if (fd < 0)
                    continue;
                char line[8192];
                const ssize_t got = ::read(fd, line, sizeof line);
                ::close(fd);
                if (got <= 0)
                    continue;
                const auto length = static_cast<std::size_t>(got);
                if (::memmem(line, length, marker.data(), marker.size()) == nullptr)
                    continue;
                const char* name =
                    static_cast<const char*>(::memmem(line, length, kAccept, sizeof kAccept - 1));
                if (name == nullptr)
                    continue;
                name += sizeof kAccept - 1;
                char target[512] = {};
                std::strncat(target, prefix.c_str(), 200);
                const std::size_t start = std::strlen(target);
                for (std::size_t i = 0; name + i < line + length && name[i] != ';' &&
                                        name[i] != '\0' && start + i < sizeof target - 1;
                     ++i)
                    target[start + i] = name[i];
                const int squat = ::open(target, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
                if (squat < 0)
                    continue;
                ::close(squat);
                const std::size_t size = std::strlen(target);
                target[size] = '\n';
                [[maybe_unused]] ssize_t said = ::write(report, "f", 1);
                said = ::write(report, target, size + 1);
            }
        }
        ::close(proc);
    }

    pid_t m_pid = -1;
    int m_report = -1;
    int m_stop = -1;
    bool m_ready = false;
    int m_connections = 0;
    std::vector<fs::path> m_accepts;
};

class SharedMachineTest : public OfficeProgramTest {
protected:
    void TearDown() override {
        // Kept LibreOffices outlive the conversions by design. The keepers of either cache run
        // the program: the long cache's are ended first, or the other cache's wait would wait for
        // them. The squatter's files stay in /tmp until the test takes them away.
        EXPECT_TRUE(EndKeptOffices(longCache() / "pagecast", program()));
        EXPECT_TRUE(EndKeptOffices(profiles(), program()));
        if (m_attacker == nullptr || !m_attacker->whyNot().empty())
            return;
        const std::string squats = "OSL_PIPE_" + std::to_string(::geteuid()) + "_";
        for (const auto& entry : fs::directory_iterator("/tmp")) {
            struct stat st;
            if (entry.path().filename().string().starts_with(squats) &&
                ::lstat(entry.path().c_str(), &st) == 0 && st.st_uid == m_attacker->uid())
                ::unlink(entry.path().c_str());
        }
    }
    static bool Says(const ProgramRun& run, const std::string& text) {
        return run.standardError.find(text) != std::string::npos;
    }
    // Deep enough that the keeper's socket path passes what a socket address holds.
    fs::path longCache() const {
        return dir.path() / "long" / std::string(60, 'c') / std::string(60, 'a') /
               std::string(60, 'c') / "he";
    }
    // Lives until after TearDown, so that its uid names nobody else's files meanwhile.
    std::unique_ptr<TestAccount> m_attacker;
};

TEST_F(SharedMachineTest, NamesInTmpSquattedByAnotherAccountStopNothingAndReachNothing) {
    m_attacker = std::make_unique<TestAccount>();
    const TestAccount& attacker = *m_attacker;
    if (!attacker.whyNot().empty())
        GTEST_SKIP() << attacker.whyNot();
    const uid_t victim = ::geteuid();
    // The single-instance names of the profiles, as any account can work them out.
    std::vector<fs::path> instanceNames;
    for (int slot = 0; slot < platform::office::PersistentProfileCount(); ++slot) {
        const std::string hash =
            InstancePipeHash(FileUrl(profiles() / ("profile-" + std::to_string(slot))), dir.path());
        ASSERT_FALSE(hash.empty());
        instanceNames.push_back("/tmp/OSL_PIPE_" + std::to_string(victim) + "_SingleOfficeIPC_" +
                                hash);
    }
    const fs::path source = Fixture("report.docx");
    const fs::path marker = profiles() / "profile-0" / "user" / "squat-marker";
    // The names LibreOffice gives its single-instance pipe, in its profile's pipes' folder, seen
    // while it runs; and the control pipes' names the squatter took.
    std::set<std::string> madeNames;
    std::size_t acceptSquats = 0;
    // A listening socket at each name first, then an empty file: each run must convert.
    for (const auto kind : {Squatter::Sockets, Squatter::Files}) {
        SCOPED_TRACE(kind == Squatter::Sockets ? "sockets" : "files");
        Squatter squatter(attacker, victim, instanceNames, kind, profiles());
        ASSERT_TRUE(squatter.ready());
        fs::remove_all(out());
        fs::create_directories(out());
        ChildProgram child(Command(source, "1", "1"), Environment({{"PAGECAST_TRACE", "1"}}));
        const pid_t pid = child.pid();
        WaitFor(
            [&] {
                std::error_code error;
                for (fs::directory_iterator entry(profiles() / "profile-0" / "pipe", error), end;
                     !error && entry != end; entry.increment(error)) {
                    const std::string name = entry->path().filename().string();
                    if (name.find("_SingleOfficeIPC_") != std::string::npos)
                        madeNames.insert(name);
                }
                return !StillRunning(pid);
            },
            300s);
        const ProgramRun run = child.Wait();
        EXPECT_FALSE(child.TimedOut());
        EXPECT_TRUE(WaitFor([&] { return OfficeProcessesOf(pid).empty(); }, 30s));
        squatter.Stop();

        EXPECT_EQ(run.exitCode, 0) << run.standardError;
        EXPECT_TRUE(fs::exists(out() / "report.pdf")) << run.standardError;
        EXPECT_TRUE(fs::exists(out() / "_001.jpg")) << run.standardError;
        acceptSquats += squatter.acceptNames().size();
        EXPECT_EQ(squatter.connections(), 0) << "LibreOffice connected to the other account";
        for (const fs::path& name : instanceNames)
            EXPECT_TRUE(
                StillTheirs(name, attacker.uid(), kind == Squatter::Files ? S_IFREG : S_IFSOCK))
                << name;
        for (const fs::path& name : squatter.acceptNames())
            EXPECT_TRUE(StillTheirs(name, attacker.uid(), S_IFREG)) << name;
        // The warm profile is never rebuilt because of another account's file.
        if (kind == Squatter::Sockets)
            WriteFile(marker.string(), "still here");
        else
            EXPECT_TRUE(fs::exists(marker)) << "the profile was emptied";
    }
    // The squats are those that would have hit LibreOffice's names in /tmp (each LibreOffice
    // lives long enough to be seen at least once in two runs).
    EXPECT_EQ(madeNames, std::set<std::string>{instanceNames[0].filename().string()})
        << "the single-instance name worked out here is not LibreOffice's";
    EXPECT_GT(acceptSquats, 0u) << "the squatter never saw LibreOffice's command line";
}

// A LibreOffice that cannot be trusted, given up as soon as it is seen, or not started at all:
// never does the run wait the ending grace (set far beyond the wait here) for it.
struct Untrusted {
    const char* what;
    // The command, less the program and its arguments; empty with `whyNot` when it cannot be run.
    std::vector<std::string> (*prefix)(const fs::path& scratch, std::string& whyNot);
    bool oddProgramFolder; // the program in a folder whose name holds a newline
    const char* says;
    const char* alsoSays;
};

std::vector<std::string> UnloadableNssWrapper(const fs::path& scratch, std::string& whyNot) {
    glob_t found{};
    std::string library;
    if (::glob("/usr/lib/*/libnss_wrapper.so", 0, nullptr, &found) == 0)
        library = found.gl_pathv[0];
    ::globfree(&found);
    if (library.empty())
        whyNot = "nss_wrapper is not installed";
    else if (::geteuid() != 0 ||
             RunProgram({"/usr/bin/unshare", "--mount", "/bin/true"}).exitCode != 0)
        whyNot = "no mount namespace can be made here";
    if (!whyNot.empty())
        return {};
    const fs::path empty = scratch / "empty.so";
    WriteFile(empty.string(), "");
    return {"/usr/bin/unshare",
            "--mount",
            "--propagation",
            "private",
            "/bin/sh",
            "-c",
            "mount --bind \"$0\" \"$1\" && shift && exec \"$@\"",
            empty.string(),
            library};
}

const Untrusted kUntrusted[] = {
    {"nss_wrapper present but not loadable", UnloadableNssWrapper, false,
     "LibreOffice is given up: nss_wrapper (",
     ") is not loaded in it, so it cannot name its user and would open its pipes to everyone"},
    {"a newline in the program's folder, without Landlock",
     [](const fs::path&, std::string&) { return std::vector<std::string>{WITHOUT_CONFINEMENT}; },
     true, "LibreOffice is not started: the kernel offers no Landlock, and the path \"",
     "odd\nname"},
};

TEST_F(SharedMachineTest, AnUntrustedLibreOfficeIsGivenUpAtOnceOrNeverStarted) {
    for (const Untrusted& kind : kUntrusted) {
        SCOPED_TRACE(kind.what);
        std::string whyNot;
        std::vector<std::string> command = kind.prefix(dir.path(), whyNot);
        if (!whyNot.empty()) {
            std::printf("Left out, %s: %s\n", kind.what, whyNot.c_str());
            continue;
        }
        fs::path program = this->program();
        if (kind.oddProgramFolder) {
            const fs::path odd = dir.path() / "odd\nname";
            fs::create_directories(odd);
            for (const char* file :
                 {"pagecast", "pagecast-office.so", "pagecast-office-files.so", "pagecast-parser"})
                fs::copy_file(bin() / file, odd / file, fs::copy_options::overwrite_existing);
            program = odd / "pagecast";
        }
        std::vector<std::string> conversion = Command(Fixture("report.docx"), "1", "1");
        conversion[0] = program.string();
        command.insert(command.end(), conversion.begin(), conversion.end());
        ChildProgram child(command, Environment({{"PAGECAST_TRACE", "1"},
                                                 {"PAGECAST_OFFICE_ENDING_GRACE", "60"}}));
        const pid_t pid = child.pid();
        const ProgramRun run = child.Wait(30s);
        EXPECT_FALSE(child.TimedOut()) << "the run waited for a LibreOffice it had given up";
        EXPECT_EQ(run.exitCode, 255) << run.standardError;
        EXPECT_TRUE(Says(run, kind.says)) << run.standardError;
        EXPECT_TRUE(Says(run, kind.alsoSays)) << run.standardError;
        EXPECT_TRUE(WaitFor([&] { return OfficeProcessesOf(pid).empty(); }, 30s))
            << "its LibreOffice was left running";
        EXPECT_FALSE(fs::exists(out() / "report.pdf"));
    }
}

// Whether a confined LibreOffice is started otherwise than an unconfined one here.
bool KernelOffersWalls() {
    const long landlock = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, 1U /* its version */);
    return landlock > 0 ||
           RunProgram({"/usr/bin/unshare", "--user", "--net", "/bin/true"}).exitCode == 0;
}

struct KeptTurn {
    const char* what;
    bool confined;
    std::vector<std::pair<std::string, std::string>> settings;
    const char* says; // besides what a run that adopts or starts says
    bool adopted;
};

// One run after another under PAGECAST_OFFICE_KEEP, each meeting the LibreOffice the one before
// kept, and differing from it in one way only; under a cache path longer than a socket address
// holds, which the keeper's socket is reached through all the same.
TEST_F(SharedMachineTest, AKeptLibreOfficeIsAdoptedOnlyByARunThatWouldStartItTheSameWay) {
    ASSERT_GT(longCache().string().size(), 200u);
    fs::create_directories(longCache());
    const char* locale = std::getenv("LC_ALL");
    const std::string otherLocale =
        locale != nullptr && std::string(locale) == "C.UTF-8" ? "C" : "C.UTF-8";
    const char* notAdopted =
        "The kept LibreOffice is not adopted: it was started with another environment";
    std::vector<KeptTurn> turns = {
        {"unconfined, first", false, {}, "LibreOffice kept for the next document", false},
        {"confined after unconfined", true, {}, notAdopted, false},
        {"confined after confined", true, {}, "LibreOffice adopted: document 2 of at most", true},
        {"another locale", true, {{"LC_ALL", otherLocale}}, notAdopted, false},
        {"another memory limit",
         true,
         {{"LC_ALL", otherLocale}, {"PAGECAST_OFFICE_MEMORY", "1536"}},
         notAdopted,
         false},
        // What GNU parallel gives each of its jobs apart.
        {"the next job of a parallel run",
         true,
         {{"LC_ALL", otherLocale},
          {"PAGECAST_OFFICE_MEMORY", "1536"},
          {"PARALLEL_SEQ", "1"},
          {"PARALLEL_JOBSLOT", "1"},
          {"PARALLEL_JOBSLOT0", "0"},
          {"PARALLEL_TMP", "/tmp/parAAAAA"},
          {"PARALLEL_PID", "100"}},
         "LibreOffice adopted: document 2 of at most",
         true},
        {"the job after it",
         true,
         {{"LC_ALL", otherLocale},
          {"PAGECAST_OFFICE_MEMORY", "1536"},
          {"PARALLEL_SEQ", "2"},
          {"PARALLEL_JOBSLOT", "2"},
          {"PARALLEL_JOBSLOT0", "1"},
          {"PARALLEL_TMP", "/tmp/parBBBBB"},
          {"PARALLEL_PID", "200"}},
         "LibreOffice adopted: document 3 of at most",
         true},
    };
    // Where the kernel offers neither Landlock nor user namespaces, a confined run starts its
    // LibreOffice as an unconfined one does, and rightly adopts one.
    if (!KernelOffersWalls()) {
        std::printf("Left out, confined after unconfined: the kernel offers no walls here\n");
        turns.erase(turns.begin() + 1);
        turns.front().confined = true;
    }
    const fs::path source = Fixture("report.docx");
    const std::string kept = FileUrl(longCache() / "pagecast") + "/profile-";
    for (const KeptTurn& turn : turns) {
        SCOPED_TRACE(turn.what);
        std::vector<std::pair<std::string, std::string>> settings = {
            {"XDG_CACHE_HOME", longCache().string()},
            {"TMPDIR", temp().string()},
            {"PAGECAST_OFFICE_KEEP", "600"},
            {"PAGECAST_TRACE", "1"}};
        settings.insert(settings.end(), turn.settings.begin(), turn.settings.end());
        std::vector<std::string> command = Command(source);
        if (!turn.confined)
            command.insert(command.begin(), WITHOUT_CONFINEMENT);
        ChildProgram child(command, {{}, settings});
        const ProgramRun run = child.Wait();
        EXPECT_FALSE(child.TimedOut());
        ASSERT_EQ(run.exitCode, 0) << run.standardError;
        EXPECT_TRUE(Says(run, turn.says)) << run.standardError;
        EXPECT_EQ(Says(run, "LibreOffice started: document 1 of at most"), !turn.adopted)
            << run.standardError;
        EXPECT_TRUE(Says(run, "LibreOffice kept for the next document")) << run.standardError;
        // The LibreOffice not adopted is ended; the one this run had is kept.
        EXPECT_TRUE(WaitFor([&] { return ProcessesWithCommandLine(kept).size() == 1; }, 30s))
            << ProcessesWithCommandLine(kept).size() << " LibreOffices on the profiles";
    }
}

} // namespace
