// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/uno/UnoSession.h"

#include "platform/kernel/Trace.h"
#include "platform/libreoffice/process/ControlPipe.h"
#include "platform/libreoffice/process/OfficeSettings.h"
#include "platform/libreoffice/profile/ProfileLeftovers.h"
#include "platform/libreoffice/profile/ProfileSeed.h"
#include "platform/libreoffice/uno/ConfigurationNode.h"
#include "platform/libreoffice/uno/FileUrl.h"
#include "platform/libreoffice/uno/LocalContext.h"
#include "platform/libreoffice/uno/OfficeConnection.h"
#include "platform/libreoffice/uno/ProfileLockdown.h"

#include <com/sun/star/configuration/theDefaultProvider.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/io/IOException.hpp>
#include <csignal>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace platform::office {
namespace {

using css::uno::Any;
using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;

// LibreOffice asks for a restart of itself when it has just made a new profile.
constexpr int kExitRestartRequested = 81;
constexpr auto kConnectTimeout = std::chrono::seconds(120);
constexpr auto kConnectPoll = std::chrono::milliseconds(2);
constexpr auto kGivenUpGrace = std::chrono::milliseconds(200);

// LibreOffice runs its graphics self-tests at every start until its profile records that this
// version has been started before, which only its document windows record. Headless, nothing
// does, and every start pays some three seconds for the tests: the profile records it here, as a
// first start with windows would. A profile that cannot record it only stays slow.
void RecordVersionStarted(const Reference<css::uno::XComponentContext>& context) {
    try {
        const auto product = OpenForChanges(css::configuration::theDefaultProvider::get(context),
                                            "/org.openoffice.Setup/Product");
        rtl::OUString version, lastVersion;
        product->getByName("ooSetupVersion") >>= version;
        product->getByName("ooSetupLastVersion") >>= lastVersion;
        if (version.isEmpty() || version == lastVersion)
            return;
        product->replaceByName("ooSetupLastVersion", Any(version));
        Commit(product);
    } catch (const css::uno::Exception&) {
    }
}

} // namespace

std::shared_ptr<UnoSession> UnoSession::WithTimeLimit(ProfileSlot::Choice choice) {
    std::shared_ptr<UnoSession> session(new UnoSession(choice));
    UnoSession* started = session.get();
    const std::chrono::seconds limit = OfficeTimeLimit();
    session->m_timeLimit = std::make_unique<TimeLimit>(limit, [started, limit] {
        Trace("LibreOffice did not end within the office time limit of %lld s: killed",
              static_cast<long long>(limit.count()));
        started->m_timedOut = true;
        started->m_process.Kill();
    });
    return session;
}

std::shared_ptr<UnoSession> UnoSession::Start() {
    // A LibreOffice that dies mid-call closes the pipe under the bridge: the write must fail
    // with an error that the pending call reports, not end this process.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, nullptr);
    std::shared_ptr<UnoSession> session = WithTimeLimit(ProfileSlot::Choice::Any);
    if (session->m_profile.folder().empty())
        return nullptr;
    if (!session->AdoptKept()) {
        // The time limit counts from here: struck while adopting, nothing more is started.
        if (session->m_timedOut || !session->Connect())
            return nullptr;
        if (OfficeKeepTime().count() > 0)
            Trace("LibreOffice started: document 1 of at most %d", kDocumentsPerOffice);
    } else if (session->m_documentsBefore + 1 >= kDocumentsPerOffice) {
        // Its last document: the next conversion finds the LibreOffice that replaces it started,
        // on another core meanwhile, instead of starting one itself.
        session->m_replacement = std::async(std::launch::async, StartReplacement);
    }
    return session;
}

std::shared_ptr<UnoSession> UnoSession::StartReplacement() {
    std::shared_ptr<UnoSession> session = WithTimeLimit(ProfileSlot::Choice::FreePersistent);
    if (!session->m_profile.persistent()) {
        Trace("No LibreOffice is started to replace the one that serves its last document: no "
              "profile is free");
        return nullptr;
    }
    if (!session->Connect())
        return nullptr;
    Trace("LibreOffice started to replace the one that serves its last document");
    return session;
}

void UnoSession::PrepareProfile() {
    SeedNewProfile(m_profile.folder());
    // Fonts that documents embedded in a LibreOffice before: only this one's documents count in
    // deciding whether it may be kept.
    std::error_code ignored;
    std::filesystem::remove_all(EmbeddedFontsFolder(), ignored);
    RemoveWhatConversionsLeft(m_profile.folder());
    m_exchange.reset();
    m_process.ConfineTo(m_profile.folder());
    m_exchange = std::make_unique<DocumentExchange>(ExchangeFolder(m_profile.folder()));
}

bool UnoSession::Connect() {
    std::string profileUrl;
    try {
        profileUrl =
            rtl::OUStringToOString(FileUrl(m_profile.folder()), RTL_TEXTENCODING_UTF8).getStr();
    } catch (const css::uno::Exception&) {
        return false;
    }
    PrepareProfile();
    if (!m_process.Start(profileUrl, m_profile.PipeFolder(), m_profile.lockFd()))
        return false;
    bool connected = false;
    try {
        connected = WaitForRemote(profileUrl);
        if (connected) {
            m_desktop = css::frame::Desktop::create(m_remote);
            RecordVersionStarted(m_remote);
            connected = LockDownProfile(m_remote);
        }
    } catch (const css::uno::Exception& error) {
        Trace("LibreOffice cannot be reached: %s",
              rtl::OUStringToOString(error.Message, RTL_TEXTENCODING_UTF8).getStr());
    }
    if (!connected) {
        // Given up before it served anything: nothing of it is worth waiting for, beyond the
        // moment its keeper takes to tell how it ended, where it has.
        m_desktop.clear();
        m_remote.clear();
        m_process.WaitOrKill(kGivenUpGrace);
    }
    return connected;
}

bool UnoSession::WaitForRemote(const std::string& profileUrl) {
    StartTries tries;
    const auto deadline = std::chrono::steady_clock::now() + kConnectTimeout;
    std::string confinementSeen; // the pipe of the start whose confinement was seen in force
    while (!m_remote.is()) {
        int status = 0;
        if (m_process.HasExited(&status) && !StartAgain(status, tries, profileUrl))
            return false;
        // Looking at its pipes' folder costs next to nothing; a connection attempt costs the CPU
        // that a starting LibreOffice needs.
        const ControlPipeFolder::Contents pipes = m_process.Pipes().Look(m_process.PipeName());
        if (!pipes.wrong.empty()) {
            Trace("LibreOffice is given up: %s", pipes.wrong.c_str());
            return false;
        }
        // What is preloaded to hold it is looked at once it has begun to make its pipes, before
        // any is trusted; a start after a restart is looked at anew.
        if (pipes.anything && confinementSeen != m_process.PipeName()) {
            switch (m_process.ConfinementInForce()) {
            case LibreOfficeProcess::Confinement::InForce:
                confinementSeen = m_process.PipeName();
                break;
            case LibreOfficeProcess::Confinement::NotInForce:
                return false;
            case LibreOfficeProcess::Confinement::Gone:
                break; // its end is read above, at the next look
            }
        }
        if (pipes.controlPipe && confinementSeen == m_process.PipeName()) {
            try {
                m_remote = ConnectToOffice(m_process.Pipes(), m_process.PipeName());
                continue;
            } catch (const css::connection::NoConnectException&) {
            }
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            Trace("LibreOffice did not answer within %lld s",
                  static_cast<long long>(kConnectTimeout.count()));
            return false;
        }
        std::this_thread::sleep_for(kConnectPoll);
    }
    return true;
}

bool UnoSession::StartAgain(int status, StartTries& tries, const std::string& profileUrl) {
    // A new profile asks for one restart; a profile it cannot start on (damaged by a power loss,
    // say) is made anew once, and the same conversion goes on.
    if (m_timedOut) {
        return false; // killed at the time limit: nothing is started again
    } else if (status == kExitRestartRequested && !tries.restarted) {
        tries.restarted = true;
    } else if (!tries.rebuilt && m_profile.Rebuild()) {
        tries.rebuilt = true;
        tries.restarted = false;
        PrepareProfile(); // its folders went with the rest
    } else {
        return false;
    }
    return m_process.Start(profileUrl, m_profile.PipeFolder(), m_profile.lockFd());
}

UnoSession::~UnoSession() {
    Terminate();
}

void UnoSession::Terminate() {
    if (!KeepForNext())
        End();
    if (m_replacement.valid()) {
        if (const std::shared_ptr<UnoSession> replacement = m_replacement.get())
            replacement->Terminate(); // kept, as it has served nothing
    }
}

void UnoSession::End() {
    bool agreed = false;
    if (m_desktop.is()) {
        try {
            agreed = m_desktop->terminate();
        } catch (const css::uno::Exception&) {
            // It has gone already, or is going: the wait below settles it.
        }
    }
    m_desktop.clear();
    m_remote.clear();
    // Nothing of ours needs LibreOffice any more: it finishes writing its profile on its own,
    // which still holds the profile. A temporary profile is removed with the session, so its
    // LibreOffice is waited for.
    if (agreed && m_profile.persistent()) {
        m_profile.MarkEnding();
        m_process.Release(EndingGrace());
    } else {
        m_process.WaitOrKill(EndingGrace());
    }
    m_timeLimit.reset();
}

} // namespace platform::office
