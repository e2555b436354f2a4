// SPDX-License-Identifier: AGPL-3.0-or-later
// A LibreOffice kept for the next document, from the session's side: handing it to its keeper
// when this session is done with it, and adopting one that a session before handed over.
#include "platform/kernel/Trace.h"
#include "platform/libreoffice/process/OfficeSettings.h"
#include "platform/libreoffice/uno/OfficeConnection.h"
#include "platform/libreoffice/uno/ProfileLockdown.h"
#include "platform/libreoffice/uno/UnoSession.h"

#include <algorithm>
#include <com/sun/star/configuration/theDefaultProvider.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/util/XFlushable.hpp>
#include <cstring>
#include <filesystem>

namespace platform::office {
namespace {

using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;

// A document still loaded in LibreOffice, whoever loaded it.
bool HoldsADocument(const Reference<css::frame::XDesktop2>& desktop) {
    const Reference<css::container::XEnumerationAccess> components = desktop->getComponents();
    return components.is() && components->createEnumeration()->hasMoreElements();
}

// Our pipes are named by us: anything else in a record is not ours.
bool IsOurPipeName(const char* name) {
    const std::size_t length = ::strnlen(name, sizeof KeptOfficeRecord{}.pipeName);
    return length > 0 && length < sizeof KeptOfficeRecord{}.pipeName &&
           std::all_of(name, name + length, [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
           });
}

// Whether anything lies in the folder, or beneath it.
bool HoldsAFile(const std::string& folder) {
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator entry(folder, error), end;
         !error && entry != end; entry.increment(error)) {
        if (!entry->is_directory(error))
            return true;
    }
    return false;
}

} // namespace

std::string UnoSession::EmbeddedFontsFolder() const {
    return m_profile.folder() + "/user/temp/embeddedfonts";
}

void UnoSession::Distrust(const char* reason) {
    if (m_doubt == nullptr)
        m_doubt = reason;
}

bool UnoSession::AdoptKept() {
    KeptOfficeRecord kept;
    const int control = m_profile.TakeAdopted(kept);
    if (control < 0)
        return false;
    if (!IsOurPipeName(kept.pipeName)) {
        ::close(control); // its keeper ends it
        Trace("The kept LibreOffice is not adopted: its record is not ours; a new one is started");
        return false;
    }
    // A LibreOffice is adopted only by a conversion that would have started it the same way.
    std::string doubt;
    if (!m_process.Adopt(control, kept.pipeName, m_profile.PipeFolder(), kept.walls))
        doubt = "its pipes' folder is not ours alone";
    else if (kept.startedAs != LibreOfficeProcess::StartedAs(true))
        doubt = "it was started with another environment, other limits or other walls than this "
                "conversion would start it with (around it: " +
                m_process.Walls() + ")";
    m_documentsBefore = kept.documents;
    // The exchange folder is made empty for this document.
    if (kept.exchangesFiles != 0)
        m_exchange = std::make_unique<DocumentExchange>(m_profile.folder() + "/files");
    try {
        if (doubt.empty()) {
            m_remote = ConnectToOffice(m_process.Pipes(), m_process.PipeName());
            m_desktop = css::frame::Desktop::create(m_remote);
            if (HoldsADocument(m_desktop))
                doubt = "a document is loaded in it";
            else if (!ProfileStaysLockedDown(m_remote))
                doubt = "its settings against links and macros have changed";
        }
    } catch (const css::uno::Exception&) {
        doubt = "it does not answer";
    }
    if (doubt.empty() && m_documentsBefore >= 0 && m_documentsBefore < kDocumentsPerOffice) {
        Trace("LibreOffice adopted: document %d of at most %d; around it: %s",
              m_documentsBefore + 1, kDocumentsPerOffice, m_process.Walls().c_str());
        return true;
    }
    Trace("The kept LibreOffice is not adopted: %s; a new one is started",
          doubt.empty() ? "it has served its documents" : doubt.c_str());
    m_desktop.clear();
    m_remote.clear();
    m_exchange.reset();
    m_process.WaitOrKill(std::chrono::milliseconds(0));
    m_documentsBefore = 0;
    return false;
}

const char* UnoSession::DoubtBeforeKeeping() {
    if (!m_profile.keepable())
        return "its profile has no lock to be held by";
    if (m_doubt != nullptr)
        return m_doubt;
    if (m_timedOut)
        return "it reached the office time limit";
    if (m_documentsBefore + m_exports >= kDocumentsPerOffice)
        return "it has served its documents";
    if (m_openDocuments > 0)
        return "a document of the program is still open";
    if (m_process.HasExited())
        return "it has ended";
    if (HoldsAFile(EmbeddedFontsFolder()))
        return "a document embedded fonts, which it keeps for every document after it";
    try {
        if (HoldsADocument(m_desktop))
            return "a document is still loaded in it";
        // Nothing of this session's settings is left to be written when it is ended idle.
        Reference<css::util::XFlushable>(css::configuration::theDefaultProvider::get(m_remote),
                                         UNO_QUERY_THROW)
            ->flush();
    } catch (const css::uno::Exception&) {
        return "it does not answer as expected";
    }
    return nullptr;
}

bool UnoSession::KeepForNext() {
    const std::chrono::seconds idle = OfficeKeepTime();
    if (idle.count() == 0 || !m_desktop.is())
        return false;
    const char* doubt = DoubtBeforeKeeping();
    if (doubt == nullptr) {
        // Past here nothing waits on LibreOffice: the time limit ends, unless it has just struck.
        m_timeLimit.reset();
        if (m_timedOut)
            doubt = "it reached the office time limit";
    }
    if (doubt != nullptr) {
        Trace("LibreOffice is not kept: %s", doubt);
        return false;
    }
    KeptOfficeRecord kept;
    m_process.PipeName().copy(kept.pipeName, sizeof kept.pipeName - 1);
    kept.documents = m_documentsBefore + m_exports;
    kept.exchangesFiles = m_exchange != nullptr ? 1 : 0;
    kept.startedAs = LibreOfficeProcess::StartedAs(true);
    m_process.Walls().copy(kept.walls, sizeof kept.walls - 1);
    // Nothing of this document stays for the next.
    m_exchange.reset();
    m_desktop.clear();
    m_remote.clear();
    m_profile.MarkKept();
    // A temporary profile nobody adopts goes with its LibreOffice.
    if (m_process.Keep(idle, kept, m_profile.KeeperSocketFolder(), m_profile.KeeperSocketName(),
                       m_profile.temporary())) {
        Trace("LibreOffice kept for the next document for up to %lld s, %d of at most %d served",
              static_cast<long long>(idle.count()), kept.documents, kDocumentsPerOffice);
    } else {
        m_profile.MarkEnding();
        Trace("LibreOffice is not kept: its keeper cannot listen at %s/%s; it is ended",
              m_profile.KeeperSocketFolder().c_str(), m_profile.KeeperSocketName().c_str());
    }
    return true;
}

} // namespace platform::office
