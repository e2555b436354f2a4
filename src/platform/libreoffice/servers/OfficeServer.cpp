// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/servers/OfficeServer.h"

#include <algorithm>

namespace platform::office {
namespace {

// One set of classes serves several office applications, with a description supplying the member
// numbers, argument rules and PDF format. Control runs from the application to its collection,
// whose open member has the session export the PDF at once, and on to a document that hands that
// PDF out. The objects share the session and refer to the description without copying it, so it
// must outlive them.
void Check(const DispatchArguments& arguments, const MemberArguments& expected) {
    arguments.RequireCount(expected.minimum, expected.maximum);
    for (std::size_t i : expected.integers) {
        // The values are read only for the type error they may throw; an omitted argument has no
        // type to check.
        if (!arguments.Omitted(i))
            arguments.Integer(i);
    }
    for (std::size_t i : expected.texts) {
        if (!arguments.Omitted(i))
            arguments.Text(i);
    }
}

class OfficeDocument final : public DocumentObject {
public:
    OfficeDocument(const OfficeServerDescription& server, std::shared_ptr<UnoSession> session,
                   std::string exported)
        : DocumentObject(std::move(session), std::move(exported)), m_server(server) {}

private:
    void Call(DISPID member, WORD flags, const DispatchArguments& arguments, VARIANT*) override {
        if (flags != DISPATCH_METHOD)
            NoSuchMember();
        if (member == m_server.saveAs) {
            Check(arguments, m_server.saveAsArguments);
            const std::wstring path = arguments.Text(0);
            // The format must be given and be the PDF one: with 17 described, 17 passes, while 16
            // or an omitted format is refused.
            if (arguments.Omitted(1) || arguments.Integer(1) != m_server.pdfFormat)
                throw DispatchError{DISP_E_EXCEPTION, L"only the PDF file format can be saved"};
            SavePdf(path);
        } else if (member == m_server.close) {
            Check(arguments, m_server.closeArguments);
            // Needs no running session, so a document can still be closed after quit; a later save
            // finds no exported file and fails.
            Close();
        } else {
            NoSuchMember();
        }
    }

    const OfficeServerDescription& m_server;
};

class OfficeCollection final : public SessionObject {
public:
    OfficeCollection(const OfficeServerDescription& server, std::shared_ptr<UnoSession> session)
        : SessionObject(std::move(session)), m_server(server) {}

private:
    void Call(DISPID member, WORD flags, const DispatchArguments& arguments,
              VARIANT* result) override {
        if (member != m_server.open || flags != DISPATCH_METHOD)
            NoSuchMember();
        Check(arguments, m_server.openArguments);
        // The whole conversion happens here, so a file that cannot be read or is of the wrong kind
        // fails at open, not at save.
        auto document =
            Session().Export(arguments.Text(0), m_server.family, m_server.pdfExportFilter);
        ReturnObject(result, new OfficeDocument(m_server, m_session, std::move(document)));
    }

    const OfficeServerDescription& m_server;
};

class OfficeApplication final : public ApplicationObject {
public:
    OfficeApplication(const OfficeServerDescription& server, std::shared_ptr<UnoSession> session)
        : ApplicationObject(std::move(session)), m_server(server) {}

private:
    void Call(DISPID member, WORD flags, const DispatchArguments& arguments,
              VARIANT* result) override {
        const auto& settings = m_server.settings;
        if (std::find(settings.begin(), settings.end(), member) != settings.end()) {
            // Nothing is ever shown: LibreOffice runs headless and asks nobody anything.
            if (flags != DISPATCH_PROPERTYPUT)
                NoSuchMember();
            arguments.RequireCount(1, 1);
            // Only the type is checked; the value is dropped.
            arguments.Integer(0);
        } else if (member == m_server.collection) {
            if (flags != DISPATCH_PROPERTYGET)
                NoSuchMember();
            arguments.RequireCount(0, 0);
            // Called for its check alone: after quit the collection itself is refused, before any
            // open is tried.
            Session();
            ReturnObject(result, new OfficeCollection(m_server, m_session));
        } else if (member == m_server.quit) {
            if (flags != DISPATCH_METHOD)
                NoSuchMember();
            // Quit may share its number with a document's close, as 0x451 does for Word; they
            // cannot clash, because each class matches only its own members.
            Check(arguments, m_server.quitArguments);
            Quit();
        } else {
            NoSuchMember();
        }
    }

    const OfficeServerDescription& m_server;
};

} // namespace

HRESULT CreateOfficeApplication(const OfficeServerDescription& server, IDispatch** created) {
    auto session = UnoSession::Start();
    if (session == nullptr)
        return CO_E_SERVER_EXEC_FAILURE;
    *created = new OfficeApplication(server, std::move(session));
    return S_OK;
}

} // namespace platform::office
