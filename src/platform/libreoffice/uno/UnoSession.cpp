// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/uno/UnoSession.h"

#include "platform/kernel/Trace.h"
#include "platform/kernel/Utf8.h"
#include "platform/libreoffice/document/FileSniff.h"
#include "platform/libreoffice/document/PackageLinks.h"
#include "platform/libreoffice/process/ControlPipe.h"
#include "platform/libreoffice/process/OfficeSettings.h"
#include "platform/libreoffice/profile/ProfileSeed.h"
#include "platform/libreoffice/uno/ConfigurationNode.h"
#include "platform/libreoffice/uno/ImportFilter.h"
#include "platform/libreoffice/uno/LocalContext.h"
#include "platform/libreoffice/uno/MainThreadCall.h"
#include "platform/libreoffice/uno/ProfileLockdown.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/configuration/theDefaultProvider.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/io/IOException.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/IllegalArgumentException.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <csignal>
#include <filesystem>
#include <osl/file.hxx>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace platform::office {
namespace {

using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

// LibreOffice asks for a restart of itself when it has just made a new profile.
constexpr int kExitRestartRequested = 81;
constexpr auto kConnectTimeout = std::chrono::seconds(120);
constexpr auto kConnectPoll = std::chrono::milliseconds(2);

css::beans::PropertyValue Property(const char* name, const Any& value) {
    css::beans::PropertyValue property;
    property.Name = rtl::OUString::createFromAscii(name);
    property.Value = value;
    return property;
}

Sequence<css::beans::PropertyValue>
Properties(std::initializer_list<css::beans::PropertyValue> properties) {
    return Sequence<css::beans::PropertyValue>(properties.begin(),
                                               static_cast<sal_Int32>(properties.size()));
}

// A file URL for a path of file-name bytes, made absolute against the current folder.
rtl::OUString FileUrl(std::string bytes) {
    if (!bytes.empty() && bytes[0] != '/')
        bytes = (std::filesystem::current_path() / bytes).string();
    rtl::OUString url;
    const rtl::OUString system = rtl::OStringToOUString(
        rtl::OString(bytes.c_str(), static_cast<sal_Int32>(bytes.size())), RTL_TEXTENCODING_UTF8);
    // A name that is not UTF-8 would reach LibreOffice with its odd bytes replaced: another file.
    const bool exact = rtl::OUStringToOString(system, RTL_TEXTENCODING_UTF8) ==
                       rtl::OString(bytes.c_str(), static_cast<sal_Int32>(bytes.size()));
    if (bytes.empty() || !exact ||
        osl::FileBase::getFileURLFromSystemPath(system, url) != osl::FileBase::E_None)
        throw css::lang::IllegalArgumentException("not a usable path", {}, 0);
    return url;
}

rtl::OUString FilterOf(const Reference<css::lang::XComponent>& document) {
    Reference<css::frame::XModel> model(document, UNO_QUERY);
    if (!model.is())
        return {};
    for (const auto& argument : model->getArgs()) {
        rtl::OUString filter;
        if (argument.Name == "FilterName" && (argument.Value >>= filter))
            return filter;
    }
    return {};
}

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

// What a LibreOffice ended in the middle of an export (killed, crashed) leaves beside the PDF it
// was writing in its profile: the PDF, its lock file and the temporary file it writes first. No
// LibreOffice runs on the profile while it is prepared, so none of them is in use.
void RemoveWhatExportsLeft(const std::string& profileFolder) {
    std::error_code error;
    for (std::filesystem::directory_iterator entry(profileFolder, error), end;
         !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        const bool left = (name.starts_with("export-") && name.ends_with(".pdf")) ||
                          (name.starts_with(".~lock.") && name.ends_with("#")) ||
                          (name.starts_with("lu") && name.ends_with(".tmp"));
        std::error_code ignored;
        if (left && entry->symlink_status(ignored).type() != std::filesystem::file_type::directory)
            std::filesystem::remove(entry->path(), ignored);
    }
}

} // namespace

std::shared_ptr<UnoSession> UnoSession::Start() {
    // A LibreOffice that dies mid-call closes the pipe under the bridge: the write must fail
    // with an error that the pending call reports, not end this process.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, nullptr);
    std::shared_ptr<UnoSession> session(new UnoSession);
    UnoSession* started = session.get();
    const std::chrono::seconds limit = OfficeTimeLimit();
    session->m_timeLimit = std::make_unique<TimeLimit>(limit, [started, limit] {
        Trace("LibreOffice did not end within the office time limit of %lld s: killed",
              static_cast<long long>(limit.count()));
        started->m_timedOut = true;
        started->m_process.Kill();
    });
    if (session->m_profile.folder().empty())
        return nullptr;
    if (!session->AdoptKept()) {
        // The time limit counts from here: struck while adopting, nothing more is started.
        if (session->m_timedOut || !session->Connect())
            return nullptr;
        if (OfficeKeepTime().count() > 0)
            Trace("LibreOffice started: document 1 of at most %d", kDocumentsPerOffice);
    }
    return session;
}

void UnoSession::PrepareProfile() {
    SeedNewProfile(m_profile.folder());
    // Fonts that documents embedded in a LibreOffice before: only this one's documents count in
    // deciding whether it may be kept.
    std::error_code ignored;
    std::filesystem::remove_all(EmbeddedFontsFolder(), ignored);
    RemoveWhatExportsLeft(m_profile.folder());
    m_exchange.reset();
    m_process.ConfineTo(m_profile.folder());
    m_exchange = std::make_unique<DocumentExchange>(m_profile.folder() + "/files");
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
    if (!m_process.Start(profileUrl, m_profile.lockFd()))
        return false;
    try {
        if (!WaitForRemote(profileUrl))
            return false;
        // Checked again once connected: LibreOffice sets its pipe's mode after binding it and
        // before it listens.
        if (!PipeIsOursAlone())
            return false;
        m_desktop = css::frame::Desktop::create(m_remote);
        RecordVersionStarted(m_remote);
        return LockDownProfile(m_remote);
    } catch (const css::uno::Exception& error) {
        Trace("LibreOffice cannot be reached: %s",
              rtl::OUStringToOString(error.Message, RTL_TEXTENCODING_UTF8).getStr());
        return false;
    }
}

bool UnoSession::WaitForRemote(const std::string& profileUrl) {
    const auto resolver = css::bridge::UnoUrlResolver::create(LocalContext());
    StartTries tries;
    const auto deadline = std::chrono::steady_clock::now() + kConnectTimeout;
    std::string confinementSeen; // the pipe of the start whose confinement was seen in force
    while (!m_remote.is()) {
        int status = 0;
        if (m_process.HasExited(&status) && !StartAgain(status, tries, profileUrl))
            return false;
        // Looking for the pipe's socket costs next to nothing; a connection attempt costs the CPU
        // that a starting LibreOffice needs.
        struct stat pipe;
        if (PipeUnderAnotherName())
            return false;
        if (::lstat(m_process.PipePath().c_str(), &pipe) == 0) {
            if (!PipeIsOursAlone())
                return false;
            // Its files' confinement is looked at once it has bound its pipe, before any document
            // comes; a start after a restart is looked at anew.
            if (confinementSeen != m_process.PipeName()) {
                if (!m_process.ConfinementInForce())
                    return false;
                confinementSeen = m_process.PipeName();
            }
            try {
                // Each start has a pipe of its own.
                m_remote.set(resolver->resolve(
                                 rtl::OUString::createFromAscii(m_process.ConnectionUrl().c_str())),
                             UNO_QUERY_THROW);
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
    return m_process.Start(profileUrl, m_profile.lockFd());
}

bool UnoSession::PipeUnderAnotherName() const {
    // A LibreOffice that cannot name its user makes its pipe without the uid and open to
    // everyone: the pipe we wait for would never come, and that one is nobody's to use.
    const std::string uidless = UidlessControlPipePath(m_process.PipeName());
    struct stat pipe;
    if (::lstat(uidless.c_str(), &pipe) != 0)
        return false;
    Trace("LibreOffice made its control pipe as %s, without the uid and open to others (mode "
          "%03o): it cannot name its user; removed and given up",
          uidless.c_str(), pipe.st_mode & 0777);
    RemoveControlPipe(uidless);
    return true;
}

bool UnoSession::PipeIsOursAlone() const {
    // Whoever could connect to it would drive LibreOffice as our user.
    const std::string why = WhyControlPipeNotPrivate(m_process.PipePath());
    if (!why.empty())
        Trace("LibreOffice's control pipe %s is not ours alone (%s): given up",
              m_process.PipePath().c_str(), why.c_str());
    return why.empty();
}

UnoSession::~UnoSession() {
    Terminate();
}

std::string UnoSession::Export(const std::wstring& path, const FilterTest& accepted,
                               const char* filterName) {
    if (!m_desktop.is())
        throw css::lang::DisposedException("LibreOffice has ended", {});
    const std::string copy = IncomingCopy(path);
    // Numbered over the LibreOffice's life: the file of a document before can never be taken for
    // this one's.
    const std::string exported =
        m_profile.folder() + "/export-" + std::to_string(m_documentsBefore + ++m_exports) + ".pdf";
    const rtl::OUString exportUrl = FileUrl(exported);
    const Sequence<css::beans::PropertyValue> storing =
        Properties({Property("FilterName", Any(rtl::OUString::createFromAscii(filterName))),
                    Property("Overwrite", Any(true))});
    // Loaded, written and closed in one go on LibreOffice's main thread, as its own conversion
    // does, so that LibreOffice never turns to a loaded document between calls: building the
    // side windows of some documents (comments holding pictures) ends a LibreOffice without
    // user interface files.
    OnMainThread([&] {
        const Reference<css::lang::XComponent> document = LoadAsTheApplication(copy, accepted);
        try {
            Reference<css::frame::XStorable>(document, UNO_QUERY_THROW)
                ->storeToURL(exportUrl, storing);
        } catch (...) {
            Close(document);
            throw;
        }
        Close(document);
    });
    ++m_openDocuments;
    return exported;
}

std::string UnoSession::IncomingCopy(const std::wstring& path) {
    // The user's file is read once, into the copy; whatever is asked of it later asks the copy.
    const std::string copy = m_exchange->Import(platform::ToUtf8(path));
    if (copy.empty())
        throw css::lang::IllegalArgumentException("the document cannot be read", {}, 0);
    if (HasPackageExtension(copy) && !StartsAsPackage(copy))
        throw css::lang::IllegalArgumentException("the document is damaged", {}, 0);
    if (!RemoveOutwardLinksFromDocument(copy))
        throw css::lang::IllegalArgumentException("the document cannot be checked for links", {},
                                                  0);
    return copy;
}

Reference<css::lang::XComponent> UnoSession::LoadAsTheApplication(const std::string& copy,
                                                                  const FilterTest& accepted) {
    const Sequence<css::beans::PropertyValue> loading = Properties({
        Property("Hidden", Any(true)),
        Property("ReadOnly", Any(true)),
        Property("MacroExecutionMode", Any(css::document::MacroExecMode::NEVER_EXECUTE)),
        Property("UpdateDocMode", Any(css::document::UpdateDocMode::NO_UPDATE)),
    });
    const rtl::OUString url = FileUrl(copy);
    Reference<css::lang::XComponent> document =
        m_desktop->loadComponentFromURL(url, "_blank", 0, loading);
    if (!document.is())
        throw css::lang::IllegalArgumentException("the document cannot be opened", {}, 0);
    const rtl::OUString filter = FilterOf(document);
    std::u16string name(reinterpret_cast<const char16_t*>(filter.getStr()),
                        static_cast<std::size_t>(filter.getLength()));
    // Where detection chose another import than the application's, loaded again with that.
    if (const auto preferred = PreferredImport(name, copy)) {
        Close(document);
        document =
            m_desktop->loadComponentFromURL(url, "_blank", 0, WithImport(loading, *preferred));
        if (!document.is())
            throw css::lang::IllegalArgumentException("the document cannot be opened", {}, 0);
        name = preferred->filter;
    }
    // The plain-text importers take any bytes; the applications open only what reads as text.
    if (!accepted(name) || (IsPlainTextFilter(name) && !LooksLikeText(copy))) {
        Close(document);
        throw css::lang::IllegalArgumentException("the file is not of this application's kind", {},
                                                  0);
    }
    return document;
}

void UnoSession::OnMainThread(const std::function<void()>& work) {
    CallOnMainThread(m_remote, work, [this] { return m_process.HasExited(); });
}

void UnoSession::Close(const Reference<css::lang::XComponent>& document) {
    Reference<css::util::XCloseable> closeable(document, UNO_QUERY);
    if (closeable.is())
        closeable->close(true);
    else if (document.is())
        document->dispose();
}

void UnoSession::Terminate() {
    if (KeepForNext())
        return;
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
