// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/servers/OfficeObjects.h"

#include "platform/kernel/FreshFile.h"
#include "platform/kernel/Utf8.h"

#include <cerrno>
#include <fstream>
#include <unistd.h>

namespace platform::office {

// Objects of one application share a session, and the running check here makes their calls fail
// once it has ended. A document owns an exported PDF: saving copies it and can be repeated until
// Close removes it.
UnoSession& SessionObject::Session() const {
    if (!m_session->Running())
        throw DispatchError{RPC_E_DISCONNECTED, {}};
    return *m_session;
}

void DocumentObject::SavePdf(const std::wstring& path) {
    // Called for its check alone, so that nothing is saved after quit.
    Session();
    if (m_exported.empty())
        throw DispatchError{RPC_E_DISCONNECTED, {}};
    std::ifstream pdf(m_exported, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(pdf)),
                            std::istreambuf_iterator<char>());
    if (!pdf && !pdf.eof())
        throw DispatchError{DISP_E_EXCEPTION, L"the PDF cannot be read"};
    // Whatever is at the PDF's name, a link or a file of someone else's, is replaced by the PDF,
    // never written into.
    const int error = platform::WriteFreshFile(platform::ToUtf8(path), [&bytes](int fd) {
        // write may take only part of the bytes, so the loop goes on from where it stopped and
        // repeats an interrupted call.
        for (std::size_t written = 0; written < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            written += static_cast<std::size_t>(n);
        }
        return true;
    });
    if (error != 0)
        throw DispatchError{DISP_E_EXCEPTION, L"the PDF cannot be written there"};
}

void DocumentObject::Close() {
    if (m_exported.empty())
        return;
    ::unlink(m_exported.c_str());
    // The empty name marks the document closed: the destructor's Close then does nothing, and
    // DocumentClosed is told once per document.
    m_exported.clear();
    m_session->DocumentClosed();
}

ApplicationObject::~ApplicationObject() {
    m_session->Terminate();
}

void ApplicationObject::Quit() {
    m_session->Terminate();
}

} // namespace platform::office
