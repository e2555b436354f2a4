// SPDX-License-Identifier: AGPL-3.0-or-later
// A web server on 127.0.0.1 for one test: it answers every request with the same picture and
// remembers what was asked.
#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LocalWebServer {
public:
    explicit LocalWebServer(std::string body);
    ~LocalWebServer(); // stops it
    LocalWebServer(const LocalWebServer&) = delete;
    LocalWebServer& operator=(const LocalWebServer&) = delete;

    // http://127.0.0.1:PORT/
    std::string Url() const;
    // The first line of every request received so far; a connection that sent nothing counts
    // as an empty line.
    std::vector<std::string> Requests() const;

private:
    void Serve();

    std::string m_body;
    int m_listener = -1;
    int m_stop[2] = {-1, -1};
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};
