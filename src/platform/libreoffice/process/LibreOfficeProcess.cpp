// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/process/LibreOfficeProcess.h"

#include "platform/confine/ConfinementTrace.h"
#include "platform/confine/Landlock.h"
#include "platform/confine/PrivateNetwork.h"
#include "platform/kernel/Module.h"
#include "platform/kernel/Trace.h"
#include "platform/kernel/UniqueFd.h"
#include "platform/libreoffice/keeper/OfficeKeeper.h"
#include "platform/libreoffice/process/OfficeEnvironment.h"
#include "platform/libreoffice/process/OfficeLimits.h"
#include "platform/libreoffice/process/OfficeSettings.h"
#include "platform/libreoffice/process/UserEntry.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string_view>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform::office {
namespace {

std::atomic<int> g_processCounter{0};

// The process id and the counter tell apart names in use at the same time; the clock tells apart
// those of a later process with the same id. The "pagecast-" start is what ClearDeadControlPipes
// looks for, so the two must change together.
std::string NewPipeName() {
    return "pagecast-" + std::to_string(::getpid()) + "-" +
           std::to_string(g_processCounter.fetch_add(1)) + "-" +
           std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
}

struct ExecContext {
    char* const* argv;
    char* const* envp;
    const LibreOfficeConfinement* confinement;
    OfficeLimits limits;
    int pipeFolder; // becomes kPipeFolderDescriptor
    int fileGuard;  // becomes kFileGuardDescriptor, where the loader cannot be given its path
};

// Where the file guard is in LibreOffice when its path holds a character that the loader splits
// LD_PRELOAD at (a space or a colon): the first descriptor after the pipes' folder.
constexpr int kFileGuardDescriptor = kPipeFolderDescriptor + 1;

// Runs in the child between fork and exec: only async-signal-safe calls.
void ExecLibreOffice(pid_t keeper, const void* context) {
    const auto& launch = *static_cast<const ExecContext*>(context);
    // LibreOffice must not outlive its keeper, however that ends.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != keeper)
        ::_exit(127);
    if (launch.confinement != nullptr)
        launch.confinement->Enter();
    ApplyOfficeLimits(launch.limits);
    // Standard streams of its own: an inherited pipe would stay open after we have ended.
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0)
        ::_exit(127);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    // Out of the way first, so that moving one cannot close the other.
    const int pipes = ::fcntl(launch.pipeFolder, F_DUPFD, 16);
    const int guard = launch.fileGuard >= 0 ? ::fcntl(launch.fileGuard, F_DUPFD, 16) : -1;
    if (pipes < 0 || ::dup2(pipes, kPipeFolderDescriptor) < 0 ||
        (launch.fileGuard >= 0 && (guard < 0 || ::dup2(guard, kFileGuardDescriptor) < 0)))
        ::_exit(127);
    const int kept = launch.fileGuard >= 0 ? kFileGuardDescriptor : kPipeFolderDescriptor;
    ::syscall(SYS_close_range, static_cast<unsigned>(kept) + 1U, ~0U, 0U);
    ::signal(SIGPIPE, SIG_DFL);
    // Its pipes, and whatever else it creates for us, are for our user alone.
    ::umask(077);
    ::execve(kLibreOfficeProgram, launch.argv, launch.envp);
    ::_exit(127);
}

// Keepers of processes that were released end by themselves; they are reaped as they do.
std::mutex g_releasedMutex;
// Keepers that GiveUp let go and that are still our children; unless they are waited for, they
// stay as zombies once they end.
std::vector<pid_t> g_released;

// Waits for each keeper by its own id, so the status of no other child is taken. A running keeper
// gives 0 and stays listed; one already reaped elsewhere gives ECHILD and is dropped.
void ReapReleasedKeepers() {
    std::lock_guard lock(g_releasedMutex);
    std::erase_if(g_released, [](pid_t keeper) {
        int status = 0;
        const pid_t reaped = ::waitpid(keeper, &status, WNOHANG);
        return reaped == keeper || (reaped < 0 && errno == ECHILD);
    });
}

// What the loader loads into LibreOffice before its own libraries, and nothing of the caller's.
void SetPreload(std::vector<std::string>& environment, const std::vector<std::string>& preload) {
    // Every old entry goes first, as a caller's library would otherwise be loaded into LibreOffice
    // too. Two libraries a and b become "LD_PRELOAD=a:b"; with none the variable is left out.
    std::erase_if(environment,
                  [](const std::string& variable) { return variable.starts_with("LD_PRELOAD="); });
    std::string list;
    for (const std::string& library : preload)
        list += (list.empty() ? "" : ":") + library;
    if (!list.empty())
        environment.push_back("LD_PRELOAD=" + list);
}

// The process that the keeper started: its only child.
pid_t ChildOf(pid_t parent) {
    // An empty list leads to the slower search below as well, and -1 comes back when neither finds
    // a child.
    std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) +
                           "/children");
    pid_t child = -1;
    if (children >> child)
        return child;
    // A kernel without that list: each process's parent, from its status.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        // Only the folders named by digits alone are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // A process that ends during the search leaves a status that cannot be read, and the loop
        // goes on to the next.
        std::ifstream status(entry.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("PPid:")) {
                // For "PPid:" followed by a tab and 812, the text after the five characters is
                // converted, and stol skips the tab.
                if (std::stol(line.substr(5)) == parent)
                    return static_cast<pid_t>(std::stol(name));
                break;
            }
        }
    }
    return -1;
}

constexpr const char* kFileGuard = "pagecast-office-files.so";

// The file guard, beside the program or where an installed program keeps its modules.
std::string OfficeFileGuardPath() {
    for (const std::string& candidate : ProgramFileCandidates(kFileGuard, "lib/pagecast")) {
        if (::access(candidate.c_str(), R_OK) == 0)
            return candidate;
    }
    return {};
}

// FNV-1a: the same text gives the same number in every run of the program.
void Mix(std::uint64_t& hash, std::string_view text) {
    for (const char c : text)
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    hash = (hash ^ 0xFFU) * 1099511628211ULL; // ends the text
}

// What a shell or its caller changes from one run to the next and LibreOffice never reads (GNU
// parallel numbers its jobs, and gives each a temporary name of its own), and our own settings,
// which reach LibreOffice as its limits or not at all.
bool RunsApart(std::string_view variable) {
    for (const char* apart :
         {"PWD=", "OLDPWD=", "SHLVL=", "_=", "PARALLEL_SEQ=", "PARALLEL_JOBSLOT=",
          "PARALLEL_JOBSLOT0=", "PARALLEL_TMP=", "PARALLEL_PID="}) {
        if (variable.starts_with(apart))
            return true;
    }
    return variable.starts_with("PAGECAST_");
}

std::string NamespaceOf(const std::string& process, const char* kind) {
    char link[128] = {};
    const std::string path = "/proc/" + process + "/ns/" + kind;
    return ::readlink(path.c_str(), link, sizeof link - 1) > 0 ? link : "";
}

// Whether the process still runs: a zombie, or one gone, has no mappings to look at.
bool Running(pid_t process) {
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string line;
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
        return false;
    const char state = line.size() > line.rfind(')') + 2 ? line[line.rfind(')') + 2] : 'X';
    return state != 'Z' && state != 'X';
}

// How many seccomp filters the process runs under, from its status; -1 when unknown.
int SeccompFilters(pid_t process) {
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("Seccomp_filters:"))
            return std::atoi(line.c_str() + 16);
    }
    return -1;
}

// `status` means something only when `reaped` is true; otherwise just the end itself is reported.
void TraceEnd(bool reaped, int status) {
    if (!reaped)
        Trace("LibreOffice has ended");
    else if (WIFSIGNALED(status))
        Trace("LibreOffice was ended by signal %d (%s)", WTERMSIG(status),
              ::strsignal(WTERMSIG(status)));
    else
        Trace("LibreOffice ended with exit status %d", WEXITSTATUS(status));
}

} // namespace

LibreOfficeProcess::LibreOfficeProcess()
    : m_fileGuard(OfficeFileGuardPath()), m_userEntry(PAGECAST_NSS_WRAPPER) {}

// No grace: a LibreOffice still running is killed here. One that was given up through Release or
// Keep is no longer owned and goes on.
LibreOfficeProcess::~LibreOfficeProcess() {
    WaitOrKill(std::chrono::milliseconds(0));
}

void LibreOfficeProcess::ConfineTo(const std::string& profileFolder) {
    m_confinement = std::make_unique<LibreOfficeConfinement>(profileFolder, m_fileGuard.path());
}

bool LibreOfficeProcess::Start(const std::string& profileUrl, const std::string& pipeFolder,
                               int profileLock) {
    if (::access(kLibreOfficeProgram, X_OK) != 0) {
        Trace("LibreOffice cannot be started: %s: %s", kLibreOfficeProgram, std::strerror(errno));
        return false;
    }
    if (profileUrl.empty())
        return false;
    ReapReleasedKeepers();
    if (!m_fileGuard.found()) {
        Trace("LibreOffice is not started: %s cannot be opened: LibreOffice would make its pipes "
              "in the shared /tmp%s",
              m_fileGuard.path().empty() ? kFileGuard : m_fileGuard.path().c_str(),
              GuardsFiles() ? ", and reach every file of the user's (the kernel offers no Landlock)"
                            : "");
        return false;
    }
    if (!m_pipes.Make(pipeFolder))
        return false;
    m_walls.clear();
    m_pipeName = NewPipeName();
    std::vector<std::string> arguments = {
        kLibreOfficeProgram,
        "--headless",
        "--invisible",
        "--norestore",
        "--nolockcheck",
        "--nologo",
        "--nodefault",
        "-env:UserInstallation=" + profileUrl,
        // A LibreOffice that root runs under umask 077 makes the machine's shared extension cache
        // root's alone, after which every other user's LibreOffice aborts at start: a cache in
        // the profile keeps each user's conversions independent of it.
        "-env:UNO_SHARED_PACKAGES_CACHE=" + profileUrl + "/shared-extensions",
        "--accept=pipe,name=" + m_pipeName + ";urp;StarOffice.ComponentContext",
    };
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // Our font table reaches this LibreOffice alone.
    std::vector<std::string> environment = OfficeEnvironment();
    std::erase_if(environment, [](const std::string& variable) {
        return variable.starts_with("OSL_SOCKET_PATH=") ||
               variable.starts_with("PAGECAST_OFFICE_GUARD=");
    });
    environment.push_back(PipeFolderVariable());
    std::vector<std::string> preload = {m_fileGuard.PreloadName(kFileGuardDescriptor)};
    const bool guardsFiles = GuardsFiles();
    environment.push_back(std::string("PAGECAST_OFFICE_GUARD=") +
                          (guardsFiles ? "files" : "pipes"));
    m_userEntryLent = false;
    if (m_confinement != nullptr) {
        // Confined, LibreOffice may not read the account files: without the lent entry its pipes
        // would be everybody's.
        if (!m_userEntry.found()) {
            Trace("nss_wrapper (%s) cannot be opened: LibreOffice, which may not read the system's "
                  "account files, could not name user %u and would open its pipes to every user; "
                  "it is not started",
                  m_userEntry.path().c_str(), ::geteuid());
            return false;
        }
        if (!LendUserEntry(m_confinement->temporaryFolder(), environment) ||
            !m_confinement->AdjustEnvironment(environment))
            return false;
        preload.push_back(m_userEntry.path());
        m_userEntryLent = true;
    } else if (!HasUserEntry()) {
        Trace("user %u has no passwd entry: an unconfined LibreOffice would open its control pipe "
              "to every user, and is not started",
              ::geteuid());
        return false;
    }
    SetPreload(environment, preload);
    std::vector<char*> envp;
    for (auto& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    const ExecContext context{
        argv.data(),        envp.data(),  m_confinement.get(),
        ReadOfficeLimits(), m_pipes.fd(), m_fileGuard.ByDescriptor() ? m_fileGuard.fd() : -1};
    // What a crashed LibreOffice leaves in its temporary folder goes when its keeper sees it end,
    // not at the next start of the profile, which may be long after.
    const platform::UniqueFd temporary(m_confinement != nullptr
                                           ? ::open(m_confinement->temporaryFolder().c_str(),
                                                    O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                                           : -1);
    std::lock_guard lock(m_mutex);
    const KeeperStart started =
        StartKeeper({ExecLibreOffice, &context}, profileLock, m_pipes.fd(), temporary.get());
    if (started.keeper < 0) {
        Trace("LibreOffice cannot be started: %s", std::strerror(errno));
        return false;
    }
    m_pid = started.keeper;
    m_control = started.control;
    return true;
}

LibreOfficeProcess::Confinement LibreOfficeProcess::ConfinementInForce() {
    std::lock_guard lock(m_mutex);
    // An adopted LibreOffice was seen confined when its first conversion started it.
    if (m_adopted)
        return Confinement::InForce;
    const pid_t office = m_pid >= 0 ? ChildOf(m_pid) : -1;
    // One that ended on its way up (a profile it cannot start on) has no mappings left to look
    // at: its end is for its owner to read.
    if (office < 0 || !Running(office))
        return Confinement::Gone;
    if (!m_fileGuard.LoadedIn(office)) {
        if (!Running(office))
            return Confinement::Gone;
        Trace("LibreOffice is given up: the file guard %s is not loaded in it",
              m_fileGuard.path().c_str());
        return Confinement::NotInForce;
    }
    if (m_userEntryLent && !m_userEntry.LoadedIn(office)) {
        if (!Running(office))
            return Confinement::Gone;
        Trace("LibreOffice is given up: nss_wrapper (%s) is not loaded in it, so it cannot name "
              "its user and would open its pipes to everyone",
              m_userEntry.path().c_str());
        return Confinement::NotInForce;
    }
    const bool guardsFiles = GuardsFiles();
    if (guardsFiles)
        TraceConfinement("LibreOffice opens only its installation and profile (no Landlock: "
                         "through the C library, the file guard seen loaded in it)");
    const std::string pid = std::to_string(office);
    const std::string network = NamespaceOf(pid, "net");
    m_walls = network.empty() || network == NamespaceOf("self", "net") ? "the host's network"
                                                                       : "no network";
    m_walls += SeccompFilters(office) > 0 ? ", UNIX sockets only" : ", any socket";
    m_walls += m_confinement == nullptr ? ", every file of the user's"
               : guardsFiles            ? ", its files held by the file guard, no programs run"
                                        : ", its files held by Landlock";
    m_walls += m_userEntryLent ? ", a lent user entry" : ", the system's user entry";
    m_walls += ", its pipes in its profile";
    return Confinement::InForce;
}

std::uint64_t LibreOfficeProcess::StartedAs(bool confined) {
    std::uint64_t hash = 14695981039346656037ULL;
    std::vector<std::string> environment = OfficeEnvironment();
    std::erase_if(environment, [](const std::string& variable) { return RunsApart(variable); });
    std::sort(environment.begin(), environment.end());
    for (const std::string& variable : environment)
        Mix(hash, variable);
    const OfficeLimits limits = ReadOfficeLimits();
    Mix(hash, std::to_string(limits.memory) + " " + std::to_string(limits.fileSize));
    Mix(hash, confined ? "confined" : "unconfined");
    // Which walls the kernel offers: a LibreOffice started without them is no match for a run
    // that has them.
    Mix(hash, "landlock " + std::to_string(LandlockAbi()));
    Mix(hash, PrivateNetwork::Possible() ? "namespaces" : "no namespaces");
    Mix(hash, OfficeFileGuardPath());
    Mix(hash, PAGECAST_NSS_WRAPPER);
    return hash;
}

// Only asks for the end and does not wait. The process stays owned until HasExited, WaitOrKill or
// KillAndReap collects it.
void LibreOfficeProcess::Kill() {
    std::lock_guard lock(m_mutex);
    // An adopted process's keeper still says when it has ended.
    if (m_control >= 0)
        ::shutdown(m_control, m_adopted ? SHUT_WR : SHUT_RDWR);
}

void LibreOfficeProcess::KillAndReap() {
    std::lock_guard lock(m_mutex);
    if (!Owned())
        return;
    int status = 0;
    KillAndWait(status);
    Reaped();
}

// The caller holds m_mutex and owns a process. True when `status` was really obtained. The caller
// must still call Reaped, which closes the socket.
bool LibreOfficeProcess::KillAndWait(int& status) {
    // An adopted keeper is not our child, so waitpid cannot serve. Only the sending side is shut,
    // because the status still has to arrive on the same socket.
    if (m_adopted) {
        ::shutdown(m_control, SHUT_WR);
        return AdoptedHasEnded(status);
    }
    ::shutdown(m_control, SHUT_RDWR);
    pid_t reaped;
    while ((reaped = ::waitpid(m_pid, &status, 0)) < 0 && errno == EINTR) {
    }
    return reaped == m_pid;
}

void LibreOfficeProcess::Release(std::chrono::milliseconds grace) {
    std::lock_guard lock(m_mutex);
    if (!Owned())
        return;
    ReleaseToKeeper(m_control, grace);
    // From here on the destructor finds nothing to kill, and the keeper is only reaped later.
    GiveUp();
    Trace("LibreOffice has agreed to end, and finishes on its own");
}

bool LibreOfficeProcess::Adopt(int control, const std::string& pipeName,
                               const std::string& pipeFolder, const std::string& walls) {
    std::lock_guard lock(m_mutex);
    m_adopted = true;
    m_control = control;
    m_pipeName = pipeName;
    m_walls = walls;
    return m_pipes.Hold(pipeFolder);
}

bool LibreOfficeProcess::Keep(std::chrono::seconds idle, const KeptOfficeRecord& kept,
                              const std::string& socketFolder, const std::string& socketName,
                              bool removeFolder) {
    std::lock_guard lock(m_mutex);
    if (!Owned())
        return false;
    const bool handed = KeepUnderKeeper(m_control, idle, EndingGrace(), kept, socketFolder,
                                        socketName, removeFolder);
    GiveUp();
    return handed;
}

// The caller holds m_mutex, and g_releasedMutex is taken inside it; taking them the other way
// round elsewhere could deadlock. An adopted process has no m_pid, so there is nothing to reap
// later. The socket is forgotten here, not closed.
void LibreOfficeProcess::GiveUp() {
    m_control = -1;
    if (m_pid >= 0) {
        std::lock_guard released(g_releasedMutex);
        g_released.push_back(m_pid);
    }
    m_pid = -1;
    m_adopted = false;
}

// Blocks until the whole status has come or the connection ends. A keeper that goes without a word
// gives fewer bytes, so the result is false and `status` is not to be used.
bool LibreOfficeProcess::AdoptedHasEnded(int& status) {
    // The keeper writes LibreOffice's wait status once it has reaped it, then ends; before,
    // nothing comes.
    std::int32_t told = 0;
    ssize_t got;
    while ((got = ::recv(m_control, &told, sizeof told, MSG_WAITALL)) < 0 && errno == EINTR) {
    }
    status = told;
    return got == static_cast<ssize_t>(sizeof told);
}

void LibreOfficeProcess::Reaped() {
    m_pid = -1;
    m_adopted = false;
    ::close(m_control);
    m_control = -1;
}

// Also true when no process is owned, and then `exitStatus` is left untouched. The call that finds
// the end also reaps it, so a later call cannot give the exit status again.
bool LibreOfficeProcess::HasExited(int* exitStatus) {
    std::lock_guard lock(m_mutex);
    if (!Owned())
        return true;
    int status = 0;
    bool known;
    if (m_adopted) {
        char next;
        // Looks without taking the byte, which AdoptedHasEnded must still read. A closed
        // connection gives 0 and so counts as an end too.
        if (::recv(m_control, &next, 1, MSG_PEEK | MSG_DONTWAIT) < 0 &&
            (errno == EAGAIN || errno == EWOULDBLOCK))
            return false;
        known = AdoptedHasEnded(status);
    } else {
        const pid_t reaped = ::waitpid(m_pid, &status, WNOHANG);
        if (reaped == 0)
            return false;
        known = reaped == m_pid;
    }
    // An exit with status 77 gives 77; an end by a signal, or one whose status is unknown, gives
    // -1.
    if (exitStatus != nullptr)
        *exitStatus = known && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    TraceEnd(known, status);
    Reaped();
    return true;
}

// Asks every 5 ms, and always once before the deadline counts: with no grace, a LibreOffice that
// has already ended is still reported by its own exit status.
void LibreOfficeProcess::WaitOrKill(std::chrono::milliseconds grace) {
    const auto deadline = std::chrono::steady_clock::now() + grace;
    while (!HasExited()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            std::lock_guard lock(m_mutex);
            int status = 0;
            TraceEnd(KillAndWait(status), status);
            Reaped();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace platform::office
