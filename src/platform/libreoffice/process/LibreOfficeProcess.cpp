// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/process/LibreOfficeProcess.h"

#include "platform/kernel/Trace.h"
#include "platform/libreoffice/keeper/OfficeKeeper.h"
#include "platform/libreoffice/process/ControlPipe.h"
#include "platform/libreoffice/process/OfficeEnvironment.h"
#include "platform/libreoffice/process/OfficeLimits.h"
#include "platform/libreoffice/process/OfficeSettings.h"
#include "platform/libreoffice/process/UserEntry.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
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

// All that the child needs, made ready before the fork because the child may not allocate memory.
// The pointers borrow from Start's local vectors and from the process object; `confinement` is
// null when LibreOffice runs unconfined.
struct ExecContext {
    char* const* argv;
    char* const* envp;
    const LibreOfficeConfinement* confinement;
    OfficeLimits limits;
};

// Runs in the child between fork and exec: only async-signal-safe calls.
void ExecLibreOffice(pid_t keeper, const void* context) {
    const auto& launch = *static_cast<const ExecContext*>(context);
    // LibreOffice must not outlive its keeper, however that ends.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The death signal covers only a parent that ends after the prctl. If the keeper was gone
    // before it, the signal would never come, and the changed parent shows it.
    if (::getppid() != keeper)
        ::_exit(127);
    // Enter may place the file guard at descriptor 3 and then returns 1, so the closing below
    // starts at 4 and spares it; with 0 it starts at 3. The streams are opened after this, so the
    // confinement has to allow /dev/null.
    const int inherited = launch.confinement != nullptr ? launch.confinement->Enter() : 0;
    ApplyOfficeLimits(launch.limits);
    // Standard streams of its own: an inherited pipe would stay open after we have ended.
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0)
        ::_exit(127);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::syscall(SYS_close_range, 3U + static_cast<unsigned>(inherited), ~0U, 0U);
    ::signal(SIGPIPE, SIG_DFL);
    // Its control pipe, and whatever else it creates for us, is for our user alone.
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

// No grace: a LibreOffice still running is killed here. One that was given up through Release or
// Keep is no longer owned and goes on.
LibreOfficeProcess::~LibreOfficeProcess() {
    WaitOrKill(std::chrono::milliseconds(0));
}

// Takes effect only before Start, which builds the environment and the child's rules from it.
void LibreOfficeProcess::ConfineTo(const std::string& profileFolder) {
    m_confinement = std::make_unique<LibreOfficeConfinement>(profileFolder);
}

// True means that the keeper was started, not that LibreOffice already answers on its pipe. The
// arguments and the environment are completed before the fork, as nothing may be allocated after
// it.
bool LibreOfficeProcess::Start(const std::string& profileUrl, int profileLock) {
    if (::access(kLibreOfficeProgram, X_OK) != 0) {
        Trace("LibreOffice cannot be started: %s: %s", kLibreOfficeProgram, std::strerror(errno));
        return false;
    }
    if (profileUrl.empty())
        return false;
    static std::once_flag cleared;
    // Once for each run of the program, however many processes it starts.
    std::call_once(cleared, ClearDeadControlPipes);
    // The only place where released keepers are reaped, so one that has ended waits for the next
    // start.
    ReapReleasedKeepers();
    const std::string pipe = NewPipeName();
    m_pipeName = pipe;
    m_pipePath = ControlPipePath(pipe);
    // The name to connect to goes through PipeNameToReach, while --accept below gets the plain
    // name: LibreOffice adds its own prefix to that, as ControlPipePath does.
    m_connectionUrl = "uno:pipe,name=" + PipeNameToReach(pipe) + ";urp;StarOffice.ComponentContext";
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
        "--accept=pipe,name=" + pipe + ";urp;StarOffice.ComponentContext",
    };
    // argv points into the strings of `arguments`, which must not grow or change from here on.
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // Our font table reaches this LibreOffice alone.
    std::vector<std::string> environment = OfficeEnvironment();
    if (m_confinement != nullptr) {
        // Confined, LibreOffice may not read the account files: without the lent entry its pipes
        // would be everybody's.
        std::vector<std::string> preload;
        // Both calls may add variables and libraries to load, so SetPreload has to follow them: it
        // joins the collected libraries into one variable. If either fails, nothing is started.
        if (!LendUserEntry(m_confinement->temporaryFolder(), environment, preload) ||
            !m_confinement->AdjustEnvironment(environment, preload))
            return false;
        SetPreload(environment, preload);
    } else if (!HasUserEntry()) {
        Trace("user %u has no passwd entry: an unconfined LibreOffice would open its control pipe "
              "to every user, and is not started",
              ::geteuid());
        return false;
    }
    // Made last, since another push_back into `environment` could move the strings that envp
    // points to.
    std::vector<char*> envp;
    for (auto& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    const ExecContext context{argv.data(), envp.data(), m_confinement.get(), ReadOfficeLimits()};
    // Held until the keeper and its socket are stored, so that a Kill from another thread finds
    // either no process or a complete one.
    std::lock_guard lock(m_mutex);
    const KeeperStart started =
        StartKeeper({ExecLibreOffice, &context}, profileLock, m_pipePath.c_str());
    if (started.keeper < 0) {
        Trace("LibreOffice cannot be started: %s", std::strerror(errno));
        return false;
    }
    // This is the keeper's id, not LibreOffice's: waitpid elsewhere watches the keeper, and
    // ChildOf finds LibreOffice beneath it.
    m_pid = started.keeper;
    m_control = started.control;
    return true;
}

// Without Landlock the guard is looked for in the mappings of the running process, so this belongs
// after LibreOffice has come up: before its exec the guard is not there and the answer would be
// false.
bool LibreOfficeProcess::ConfinementInForce() {
    std::lock_guard lock(m_mutex);
    // An adopted LibreOffice was seen confined when its first conversion started it.
    if (m_confinement == nullptr || m_adopted)
        return true;
    const pid_t office = m_pid >= 0 ? ChildOf(m_pid) : -1;
    if (office < 0) {
        Trace("LibreOffice is given up: its process cannot be found under its keeper %d", m_pid);
        return false;
    }
    return m_confinement->FileGuardInForce(office);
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

// For an object that owns no process: a control socket held before would be overwritten. m_pid
// stays unset, since the keeper belongs to another process, and all news of LibreOffice's end
// comes over `control`.
void LibreOfficeProcess::Adopt(int control, const std::string& pipeName) {
    std::lock_guard lock(m_mutex);
    m_adopted = true;
    m_control = control;
    m_pipeName = pipeName;
    m_pipePath = ControlPipePath(pipeName);
    m_connectionUrl =
        "uno:pipe,name=" + PipeNameToReach(pipeName) + ";urp;StarOffice.ComponentContext";
}

bool LibreOfficeProcess::Keep(std::chrono::seconds idle, const KeptOfficeRecord& kept,
                              const std::string& socketPath) {
    std::lock_guard lock(m_mutex);
    if (!Owned())
        return false;
    const bool handed = KeepUnderKeeper(m_control, idle, EndingGrace(), kept, socketPath);
    // Done even when the handing over failed: after Keep this object owns nothing, whatever it
    // returns.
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

// The caller holds m_mutex. A killed LibreOffice leaves its pipe's socket in the folder, so it is
// removed here; after an orderly end it may be gone already, which does no harm.
void LibreOfficeProcess::Reaped() {
    m_pid = -1;
    m_adopted = false;
    ::close(m_control);
    m_control = -1;
    RemoveControlPipe(m_pipePath);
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
