// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/uno/OfficeConnection.h"

#include "platform/libreoffice/uno/LocalContext.h"

#include <cerrno>
#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/connection/XConnection.hpp>
#include <com/sun/star/io/IOException.hpp>
#include <cppuhelper/implbase1.hxx>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::office {
namespace {

namespace css = com::sun::star;

// A connected stream socket as UNO's bridge reads and writes it: a read waits for every byte
// asked for, or the end; closing wakes a reader that waits.
class SocketConnection : public cppu::WeakImplHelper1<css::connection::XConnection> {
public:
    SocketConnection(int fd, const rtl::OUString& description)
        : m_fd(fd), m_description(description) {}
    ~SocketConnection() override { ::close(m_fd); }

    // Loops because one recv may return fewer bytes than asked for. With a count of 12 and pieces
    // of 5 and 7, got goes 0, 5, 12; if the peer closes after the 5, the caller gets 5 and a
    // sequence of length 5.
    sal_Int32 SAL_CALL read(css::uno::Sequence<sal_Int8>& bytes, sal_Int32 count) override {
        bytes.realloc(count);
        sal_Int32 got = 0;
        while (got < count) {
            const ssize_t read =
                ::recv(m_fd, bytes.getArray() + got, static_cast<std::size_t>(count - got), 0);
            // A signal that interrupts the wait is no failure: the same read is tried again, with
            // got unchanged.
            if (read < 0 && errno == EINTR)
                continue;
            if (read < 0)
                throw css::io::IOException(rtl::OUString::createFromAscii(std::strerror(errno)));
            // The other end has closed, or close() has shut the socket down; neither throws, and
            // the short count tells the caller of the end.
            if (read == 0)
                break;
            got += static_cast<sal_Int32>(read);
        }
        if (got < count)
            bytes.realloc(got);
        return got;
    }

    void SAL_CALL write(const css::uno::Sequence<sal_Int8>& bytes) override {
        sal_Int32 sent = 0;
        while (sent < bytes.getLength()) {
            // The socket may take only part of the bytes, so the loop sends the rest from where it
            // stopped. MSG_NOSIGNAL turns a write to a closed peer into an error thrown below,
            // where SIGPIPE would by default end this process.
            const ssize_t written =
                ::send(m_fd, bytes.getConstArray() + sent,
                       static_cast<std::size_t>(bytes.getLength() - sent), MSG_NOSIGNAL);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                throw css::io::IOException(rtl::OUString::createFromAscii(std::strerror(errno)));
            sent += static_cast<sal_Int32>(written);
        }
    }

    // Nothing is buffered here: write() returns only once the kernel has taken every byte.
    void SAL_CALL flush() override {}
    // The descriptor stays open until the last reference goes: a reader still in recv must not
    // find it reused.
    void SAL_CALL close() override { ::shutdown(m_fd, SHUT_RDWR); }
    rtl::OUString SAL_CALL getDescription() override { return m_description; }

private:
    const int m_fd;
    const rtl::OUString m_description;
};

} // namespace

css::uno::Reference<css::uno::XComponentContext> ConnectToOffice(const ControlPipeFolder& pipes,
                                                                 const std::string& pipeName) {
    sockaddr_un address{};
    if (!pipes.AddressOf(pipeName, address))
        throw css::connection::NoConnectException("the control pipe cannot be named");
    // Close-on-exec keeps programs started from this process from inheriting the connection and
    // holding it open.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw css::connection::NoConnectException(
            rtl::OUString::createFromAscii(std::strerror(errno)));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // Saved first, as close may overwrite errno before the message is made.
        const int error = errno;
        ::close(fd);
        throw css::connection::NoConnectException(
            rtl::OUString::createFromAscii(std::strerror(error)));
    }
    // From here the connection object owns the descriptor, so the throws below need no close of
    // their own.
    const css::uno::Reference<css::connection::XConnection> connection(
        new SocketConnection(fd, rtl::OUString::createFromAscii(("pipe," + pipeName).c_str())));
    // The empty name makes a bridge of its own for each call, not one found again by name; the
    // null provider means this side offers no objects by name.
    const auto bridge = css::bridge::BridgeFactory::create(LocalContext())
                            ->createBridge(rtl::OUString(), "urp", connection, nullptr);
    // The query gives an empty reference both for no instance and for one of another type, so the
    // one check covers both.
    css::uno::Reference<css::uno::XComponentContext> context(
        bridge->getInstance("StarOffice.ComponentContext"), css::uno::UNO_QUERY);
    if (!context.is())
        throw css::connection::NoConnectException("LibreOffice gave no component context");
    return context;
}

} // namespace platform::office
