/*
 * Session turns calls away once LibreOffice no longer runs; quitting and destroying the
 * application object both end in Terminate.
 */
#include "platform/office/OfficeObjects.h"

namespace platform::office {

UnoSession& SessionObject::Session() const {
    if (!m_session->Running())
        throw DispatchError{RPC_E_DISCONNECTED, {}};
    return *m_session;
}

ApplicationObject::~ApplicationObject() {
    m_session->Terminate();
}

void ApplicationObject::Quit() {
    m_session->Terminate();
}

} // namespace platform::office
