// SPDX-License-Identifier: AGPL-3.0-or-later
#include "LocalWebServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

// Serves one fixed body over HTTP from a thread of its own, so that a test can link to it and
// later ask what was fetched. The constructor has the socket listening before it starts the
// thread, so Url() can be used as soon as the object exists. Serve() waits on the listener and a
// stop pipe together, and the destructor writes to that pipe and joins. Both threads use
// m_requests, under m_mutex.
LocalWebServer::LocalWebServer(std::string body) : m_body(std::move(body)) {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // The port was left at 0, so bind picks a free one and getsockname reads back which.
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(m_listener, 16) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::pipe2(m_stop, O_CLOEXEC) != 0)
        throw std::runtime_error("no local web server");
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Serve(); });
}

LocalWebServer::~LocalWebServer() {
    (void)::write(m_stop[1], "x", 1);
    // Joined before the descriptors are closed, because Serve() may still be using them.
    m_thread.join();
    ::close(m_listener);
    ::close(m_stop[0]);
    ::close(m_stop[1]);
}

std::string LocalWebServer::Url() const {
    return "http://127.0.0.1:" + std::to_string(m_port) + "/";
}

std::vector<std::string> LocalWebServer::Requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void LocalWebServer::Serve() {
    for (;;) {
        pollfd fds[2] = {{m_listener, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents != 0)
            return;
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // One request per connection, read until its head ends or the client stops sending.
        std::string request;
        char buffer[4096];
        pollfd in = {client, POLLIN, 0};
        // Waits up to two seconds for each further piece, so a client that goes silent cannot hold
        // up the server for ever.
        while (request.find("\r\n\r\n") == std::string::npos && ::poll(&in, 1, 2000) > 0) {
            const ssize_t got = ::read(client, buffer, sizeof(buffer));
            if (got <= 0)
                break;
            request.append(buffer, static_cast<std::size_t>(got));
        }
        {
            // Recorded before the answer is sent: a client that has its response will already be
            // found in Requests().
            std::lock_guard lock(m_mutex);
            m_requests.push_back(request.substr(0, request.find("\r\n")));
        }
        // Sent with MSG_NOSIGNAL, so that a client that has gone away causes an error here and not
        // a SIGPIPE that ends the test program.
        const std::string response =
            "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
            std::to_string(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body;
        (void)::send(client, response.data(), response.size(), MSG_NOSIGNAL);
        ::close(client);
    }
}
