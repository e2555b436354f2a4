// SPDX-License-Identifier: AGPL-3.0-or-later
// One soffice.bin process of our own, listening for a UNO connection on a private pipe, under a
// keeper process of ours (see OfficeKeeper).
#pragma once

#include "platform/kernel/Termination.h"
#include "platform/libreoffice/keeper/KeeperProtocol.h"
#include "platform/libreoffice/process/LibreOfficeConfinement.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>

namespace platform::office {

class LibreOfficeProcess {
public:
    LibreOfficeProcess() = default;
    // Ends the process if it still runs, and reaps it.
    ~LibreOfficeProcess();
    LibreOfficeProcess(const LibreOfficeProcess&) = delete;
    LibreOfficeProcess& operator=(const LibreOfficeProcess&) = delete;

    // Confines every start from now on to what LibreOffice needs beside the profile folder.
    void ConfineTo(const std::string& profileFolder);
    // Null until confined.
    const LibreOfficeConfinement* confinement() const { return m_confinement.get(); }
    // Starts soffice.bin with the profile at the file URL; false when it cannot be started. Its
    // keeper holds the profile's lock (`profileLock`, -1 for none) until it has ended.
    bool Start(const std::string& profileUrl, int profileLock = -1);
    // True when the confinement of its files is seen in force in the running process (the file
    // guard loaded, where the kernel has no Landlock); traced either way.
    bool ConfinementInForce();
    // The UNO connection string that reaches the process.
    const std::string& ConnectionUrl() const { return m_connectionUrl; }
    // Where the pipe's socket appears once the process binds it.
    const std::string& PipePath() const { return m_pipePath; }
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
    // is ours as a started one is, though not our child. Takes the keeper's control.
    void Adopt(int control, const std::string& pipeName);
    // Hands the idle process to its keeper for the next conversion to adopt (KeepUnderKeeper);
    // from here on it is no longer ours. False when it could not, and it is then ended.
    bool Keep(std::chrono::seconds idle, const KeptOfficeRecord& kept,
              const std::string& socketPath);
    // The private pipe's name.
    const std::string& PipeName() const { return m_pipeName; }

private:
    // After the process has ended: its control pipe, if it could not remove it itself.
    void Reaped();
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
    std::string m_connectionUrl;
    std::unique_ptr<LibreOfficeConfinement> m_confinement;
    std::string m_pipePath;
    // Told to end, the process takes its LibreOffice with it.
    platform::TerminationCleanup m_onTermination{[this] { KillAndReap(); }};
};

// Where LibreOffice's program lives; LibreOffice is not installed when it is missing.
inline constexpr const char* kLibreOfficeProgram = PAGECAST_LIBREOFFICE_PROGRAM_DIR "/soffice.bin";

} // namespace platform::office
