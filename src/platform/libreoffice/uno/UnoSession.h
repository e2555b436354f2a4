// SPDX-License-Identifier: AGPL-3.0-or-later
// A LibreOffice process of our own, connected over UNO, and what the office servers do with it:
// its life here (UnoSession.cpp, KeptSession.cpp for keeping it), one document's conversion in
// DocumentConversion.cpp.
#pragma once

#include "platform/libreoffice/document/DocumentExchange.h"
#include "platform/libreoffice/process/LibreOfficeProcess.h"
#include "platform/libreoffice/process/TimeLimit.h"
#include "platform/libreoffice/profile/ProfileSlot.h"

#include <atomic>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <functional>
#include <future>
#include <memory>
#include <string>

namespace platform::office {

namespace css = com::sun::star;

// Which import filters make a document of the application's own family.
using FilterTest = std::function<bool(const std::u16string& filterName)>;

class UnoSession {
public:
    // Starts LibreOffice on a profile of its own and connects to it, or adopts one kept for the
    // next document (PAGECAST_OFFICE_KEEP); null when it cannot. From here to Terminate,
    // LibreOffice lives no longer than the office time limit.
    static std::shared_ptr<UnoSession> Start();
    ~UnoSession();
    UnoSession(const UnoSession&) = delete;
    UnoSession& operator=(const UnoSession&) = delete;

    // Loads the file hidden and read-only, macros never run, links never updated, nobody asked
    // anything; writes its PDF with the export filter (writer_pdf_Export, ...) into a private
    // file of the session, and closes it again. Throws when it cannot be loaded, is not of the
    // family that the test accepts, or cannot be written. Gives the private file's path.
    std::string Export(const std::wstring& path, const FilterTest& accepted,
                       const char* filterName);
    // Ends LibreOffice: asks it to terminate, then kills it if it does not end in time. Where
    // LibreOffices are kept and nothing casts doubt on this one, it is kept for the next document
    // instead; a LibreOffice started to replace it is kept then.
    void Terminate();
    bool Running() const { return m_desktop.is(); }
    // Something went wrong with a call: LibreOffice is not kept for another document.
    void Distrust(const char* reason);
    // The program is done with a document that Export gave.
    void DocumentClosed() { --m_openDocuments; }

private:
    explicit UnoSession(ProfileSlot::Choice choice) : m_profile(choice) {}
    // A session whose LibreOffice lives no longer than the office time limit from here.
    static std::shared_ptr<UnoSession> WithTimeLimit(ProfileSlot::Choice choice);
    // Starts a LibreOffice on a free persistent profile of its own, for the next conversion to
    // adopt, while this one serves its last document; null when no such profile is free or it
    // cannot start.
    static std::shared_ptr<UnoSession> StartReplacement();
    // Asks LibreOffice to end, or kills it.
    void End();
    bool Connect();
    // Where LibreOffice unpacks the fonts that documents embed (Word and OpenDocument files),
    // before it registers them for every document after: one that holds a file is not kept.
    std::string EmbeddedFontsFolder() const;
    // Connects to the LibreOffice just started, starting it again where it ended on its way up
    // and may; false when it cannot be reached in time or must not be.
    bool WaitForRemote(const std::string& profileUrl);
    // What starting again after LibreOffice ended on its way up has tried.
    struct StartTries {
        bool restarted = false;
        bool rebuilt = false;
    };
    // Starts LibreOffice again after it ended with the status while starting, when it asked for
    // a restart or its profile could be made anew; false when it is not to be started again.
    bool StartAgain(int status, StartTries& tries, const std::string& profileUrl);
    // Adopts the LibreOffice that came with the profile, kept for us; false when none came, or it
    // is in doubt and has been ended (a new one is then started on the same profile).
    bool AdoptKept();
    // Hands LibreOffice to its keeper for the next document, when keeping is on and nothing casts
    // doubt on it; false when it is to end.
    bool KeepForNext();
    // Why this LibreOffice must not serve another document; null when nothing is known against
    // it.
    const char* DoubtBeforeKeeping();
    // The confinement and the document exchange of the profile, made anew with its folders.
    void PrepareProfile();
    // A private copy of the file in the profile, without links out of itself, for LibreOffice to
    // load; throws when it cannot be made, is a damaged package, or cannot be checked.
    std::string IncomingCopy(const std::wstring& path);
    // Loads the copy as the application would open the document at `location`, the caller's
    // file URL (its own import where LibreOffice's detection chose another); throws when it
    // cannot, or it is not of the application's family.
    css::uno::Reference<css::lang::XComponent> LoadAsTheApplication(const std::string& copy,
                                                                    const rtl::OUString& location,
                                                                    const FilterTest& accepted);
    // Writes the loaded document as PDF to the file URL with the export filter named; throws
    // when it cannot.
    void WritePdf(const css::uno::Reference<css::lang::XComponent>& document,
                  const rtl::OUString& url, const char* filterName);
    void Close(const css::uno::Reference<css::lang::XComponent>& document);
    // Loading and saving run on LibreOffice's main thread, as its own conversion runs them.
    void OnMainThread(const std::function<void()>& work);

    ProfileSlot m_profile;
    std::unique_ptr<DocumentExchange> m_exchange; // the private copies that LibreOffice reads
    LibreOfficeProcess m_process;
    // Kills LibreOffice when it outlives the limit, which fails a pending call.
    std::unique_ptr<TimeLimit> m_timeLimit;
    std::atomic<bool> m_timedOut{false};
    int m_exports = 0;
    int m_documentsBefore = 0; // served by an adopted LibreOffice before this session
    int m_openDocuments = 0;
    const char* m_doubt = nullptr;
    css::uno::Reference<css::uno::XComponentContext> m_remote;
    css::uno::Reference<css::frame::XDesktop2> m_desktop;
    // The LibreOffice that replaces this one once it has served its documents, starting meanwhile;
    // kept when this session ends.
    std::future<std::shared_ptr<UnoSession>> m_replacement;
};

} // namespace platform::office
