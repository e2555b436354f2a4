// A LibreOffice process of our own, connected over UNO, and what the office servers do with it.
#pragma once

#include "platform/office/LibreOfficeProcess.h"
#include "platform/office/ProfileSlot.h"
#include "platform/office/TimeLimit.h"

#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <functional>
#include <memory>
#include <string>

namespace platform::office {

namespace css = com::sun::star;

// Which import filters make a document of the application's own family.
using FilterTest = std::function<bool(const std::u16string& filterName)>;

class UnoSession {
public:
    // Starts LibreOffice on a profile of its own and connects to it; null when it cannot. From
    // here to Terminate, LibreOffice lives no longer than the office time limit.
    static std::shared_ptr<UnoSession> Start();
    ~UnoSession();
    UnoSession(const UnoSession&) = delete;
    UnoSession& operator=(const UnoSession&) = delete;

    // Loads the file hidden and read-only, macros never run, links never updated, nobody asked
    // anything. Throws when it cannot be loaded or is not of the family that the test accepts.
    css::uno::Reference<css::lang::XComponent> Load(const std::wstring& path,
                                                    const FilterTest& accepted);
    // Writes a PDF of the document with the export filter (writer_pdf_Export, ...).
    void StorePdf(const css::uno::Reference<css::lang::XComponent>& document,
                  const std::wstring& path, const char* filterName);
    void Close(const css::uno::Reference<css::lang::XComponent>& document);
    // Ends LibreOffice: asks it to terminate, then kills it if it does not end in time.
    void Terminate();
    bool Running() const { return m_desktop.is(); }

private:
    UnoSession() = default;
    bool Connect();

    ProfileSlot m_profile;
    LibreOfficeProcess m_process;
    // Kills LibreOffice when it outlives the limit, which fails a pending call.
    std::unique_ptr<TimeLimit> m_timeLimit;
    css::uno::Reference<css::uno::XComponentContext> m_remote;
    css::uno::Reference<css::frame::XDesktop2> m_desktop;
};

} // namespace platform::office
