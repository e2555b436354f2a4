// SPDX-License-Identifier: AGPL-3.0-or-later
// What the three office servers share: the application object that owns a LibreOffice session,
// and the objects that hang off it.
#pragma once

#include "platform/libreoffice/servers/DispatchObject.h"
#include "platform/libreoffice/uno/UnoSession.h"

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
    // A LibreOffice that failed a call serves no other document.
    void CallFailed() override { m_session->Distrust("a call to it failed"); }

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

// An opened document: LibreOffice has already written its PDF into a private file of the
// session, which save-as copies out and close removes.
class DocumentObject : public SessionObject {
public:
    DocumentObject(std::shared_ptr<UnoSession> session, std::string exported)
        : SessionObject(std::move(session)), m_exported(std::move(exported)) {}

protected:
    ~DocumentObject() override { Close(); }
    // Writes the PDF at the path, as the caller would write a file: never through a link, a new
    // file with the mode the caller's umask gives.
    void SavePdf(const std::wstring& path);
    void Close();

    std::string m_exported;
};

HRESULT CreateWordApplication(IDispatch** created);
HRESULT CreateExcelApplication(IDispatch** created);
HRESULT CreatePowerPointApplication(IDispatch** created);

} // namespace platform::office
