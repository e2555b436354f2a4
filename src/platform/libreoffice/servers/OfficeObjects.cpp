#include "platform/libreoffice/servers/OfficeObjects.h"

#include "platform/kernel/Utf8.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::office {

UnoSession& SessionObject::Session() const {
    if (!m_session->Running())
        throw DispatchError{RPC_E_DISCONNECTED, {}};
    return *m_session;
}

void DocumentObject::SavePdf(const std::wstring& path) {
    Session();
    if (m_exported.empty())
        throw DispatchError{RPC_E_DISCONNECTED, {}};
    std::ifstream pdf(m_exported, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(pdf)),
                            std::istreambuf_iterator<char>());
    if (!pdf && !pdf.eof())
        throw DispatchError{DISP_E_EXCEPTION, L"the PDF cannot be read"};
    // A link at the PDF's name is replaced by the PDF, never written through.
    const std::string native = platform::ToUtf8(path);
    struct stat st;
    if (::lstat(native.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        ::unlink(native.c_str());
    const int fd =
        ::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        throw DispatchError{DISP_E_EXCEPTION, L"the PDF cannot be written there"};
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    const bool closed = ::close(fd) == 0;
    if (written != bytes.size() || !closed)
        throw DispatchError{DISP_E_EXCEPTION, L"the PDF cannot be written there"};
}

void DocumentObject::Close() {
    if (m_exported.empty())
        return;
    ::unlink(m_exported.c_str());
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
