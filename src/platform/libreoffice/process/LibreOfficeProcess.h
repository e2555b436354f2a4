// SPDX-License-Identifier: AGPL-3.0-or-later
// One soffice.bin process of our own, listening for a UNO connection on a private pipe, under a
// keeper process of ours (see OfficeKeeper).
#pragma once

#include "platform/kernel/Termination.h"
#include "platform/libreoffice/keeper/KeeperProtocol.h"
#include "platform/libreoffice/process/ControlPipe.h"
#include "platform/libreoffice/process/LibreOfficeConfinement.h"
#include "platform/libreoffice/process/PreloadedLibrary.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>

namespace platform::office {

class LibreOfficeProcess {
public:
    LibreOfficeProcess();
    // Ends the process if it still runs, and reaps it.
    ~LibreOfficeProcess();
    LibreOfficeProcess(const LibreOfficeProcess&) = delete;
    LibreOfficeProcess& operator=(const LibreOfficeProcess&) = delete;

    // Confines every start from now on to what LibreOffice needs beside the profile folder.
    void ConfineTo(const std::string& profileFolder);
    // Null until confined.
    const LibreOfficeConfinement* confinement() const { return m_confinement.get(); }
    // Starts soffice.bin with the profile at the file URL, its pipes in `pipeFolder` (made anew,
    // ours alone); false when it cannot be started. Its keeper holds the profile's lock
    // (`profileLock`, -1 for none) until it has ended.
    bool Start(const std::string& profileUrl, const std::string& pipeFolder, int profileLock = -1);
    // Whether what is preloaded into the running process to hold it (the file guard, the lent
    // user entry) is seen loaded in it, traced either way; Gone when the process has ended or is
    // ending, and nothing can be told. Says which walls stand around it.
    enum class Confinement { InForce, NotInForce, Gone };
    Confinement ConfinementInForce();
    // The walls seen around the running process, in words for the trace; empty before they have
    // been looked at.
    const std::string& Walls() const { return m_walls; }
    // The folder that its pipes are made in.
    const ControlPipeFolder& Pipes() const { return m_pipes; }
    // What a LibreOffice started now, confined or not, would be started with: the environment it
    // would get, its limits and which walls the kernel offers. A kept LibreOffice is adopted only
    // by a conversion that would have started it the same way.
    static std::uint64_t StartedAs(bool confined);
    // True once the process has ended; its exit status, or -1 for a signal, in exitStatus.
    bool HasExited(int* exitStatus = nullptr);
    // Waits up to the grace time for the process to end by itself, then kills it; always reaps.
    void WaitOrKill(std::chrono::milliseconds grace);
    // Kills the process at once, from any thread; its owner still reaps it.
    void Kill();
    // Hands a process that has agreed to end over to its keeper, which lets it finish and kills
    // it after the grace time; from here on it is no longer ours, and counts as ended.
    void Release(std::chrono::milliseconds grace);

    // Owns a kept LibreOffice that was adopted from its keeper (see OfficeKeeper): from here on it
    // is ours as a started one is, though not our child. Takes the keeper's control. False when
    // the folder its pipes are in is not ours alone; it is then still ours to end.
    bool Adopt(int control, const std::string& pipeName, const std::string& pipeFolder,
               const std::string& walls);
    // Hands the idle process to its keeper for the next conversion to adopt (KeepUnderKeeper);
    // from here on it is no longer ours. False when it could not, and it is then ended.
    // With `removeFolder`, the socket's folder goes once LibreOffice has ended idle.
    bool Keep(std::chrono::seconds idle, const KeptOfficeRecord& kept,
              const std::string& socketFolder, const std::string& socketName,
              bool removeFolder = false);
    // The private pipe's name.
    const std::string& PipeName() const { return m_pipeName; }

private:
    // After the process has ended.
    void Reaped();
    // Whether the file guard, not Landlock, holds LibreOffice to its files.
    bool GuardsFiles() const {
        return m_confinement != nullptr && !m_confinement->FilesByLandlock();
    }
    // Ours to end: started by us, or adopted. m_mutex held.
    bool Owned() const { return m_pid >= 0 || m_adopted; }
    // Waits for the keeper of an adopted process to say that it has ended, or to end; true with
    // the wait status when it said. m_mutex held.
    bool AdoptedHasEnded(int& status);
    // The process is no longer ours. m_mutex held.
    void GiveUp();
    void KillAndReap();
    // Has the keeper kill the process and waits for the keeper; m_mutex held. False when it could
    // not be waited for.
    bool KillAndWait(int& status);

    std::mutex m_mutex;     // m_pid, against a kill from another thread after the process is reaped
    pid_t m_pid = -1;       // the keeper, which ends as LibreOffice ends
    int m_control = -1;     // the keeper's control: shut down, LibreOffice is killed
    bool m_adopted = false; // its keeper is not our child: it tells us when LibreOffice ends
    std::string m_pipeName;
    ControlPipeFolder m_pipes;
    std::unique_ptr<LibreOfficeConfinement> m_confinement;
    // Preloaded into every LibreOffice: it makes LibreOffice take its pipes' folder and, without
    // Landlock, holds it to its files.
    PreloadedLibrary m_fileGuard;
    PreloadedLibrary m_userEntry; // nss_wrapper, where an entry is lent
    bool m_userEntryLent = false;
    std::string m_walls;
    // Told to end, the process takes its LibreOffice with it.
    platform::TerminationCleanup m_onTermination{[this] { KillAndReap(); }};
};

// Where LibreOffice's program lives; LibreOffice is not installed when it is missing.
inline constexpr const char* kLibreOfficeProgram = PAGECAST_LIBREOFFICE_PROGRAM_DIR "/soffice.bin";

} // namespace platform::office
