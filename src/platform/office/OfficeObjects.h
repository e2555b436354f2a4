// What the three office servers share: the application object that owns a LibreOffice session,
// and the objects that hang off it.
#pragma once

#include "platform/office/DispatchObject.h"
#include "platform/office/UnoSession.h"

#include <memory>

namespace platform::office {

// An object of one application's tree; it keeps the session object alive, but only the
// application object decides how long LibreOffice runs.
class SessionObject : public DispatchObject {
public:
    explicit SessionObject(std::shared_ptr<UnoSession> session) : m_session(std::move(session)) {}

protected:
    // The running session; calls after quit fail as calls to a server that has gone.
    UnoSession& Session() const;

    std::shared_ptr<UnoSession> m_session;
};

// The application object: LibreOffice ends when it quits or when its last reference goes.
class ApplicationObject : public SessionObject {
public:
    using SessionObject::SessionObject;

protected:
    ~ApplicationObject() override;
    void Quit();
};

// An opened document: closed in LibreOffice when the application closes it or quits.
class DocumentObject : public SessionObject {
public:
    DocumentObject(std::shared_ptr<UnoSession> session,
                   css::uno::Reference<css::lang::XComponent> document)
        : SessionObject(std::move(session)), m_document(std::move(document)) {}

protected:
    void SavePdf(const std::wstring& path, const char* filterName) {
        Session().StorePdf(m_document, path, filterName);
    }
    void Close() {
        if (m_document.is())
            Session().Close(m_document);
        m_document.clear();
    }
    bool Open() const { return m_document.is(); }

    css::uno::Reference<css::lang::XComponent> m_document;
};

HRESULT CreateWordApplication(IDispatch** created);
HRESULT CreateExcelApplication(IDispatch** created);
HRESULT CreatePowerPointApplication(IDispatch** created);

} // namespace platform::office
