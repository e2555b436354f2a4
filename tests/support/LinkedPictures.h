// Documents that link pictures from outside themselves, and a web server on 127.0.0.1 to link to.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

// A picture of one pixel of the colour (0xRRGGBB) as a BMP file.
std::string OnePixelBmp(std::uint32_t rgb);

// An HTTP server on 127.0.0.1, on a free port, that answers every request with a red pixel and
// counts the connections it accepts.
class LoopbackServer {
public:
    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return m_port; }
    int connections() const { return m_connections; }

private:
    void Serve();

    int m_socket = -1;
    int m_port = 0;
    std::atomic<int> m_connections{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A flat ODF text document with one paragraph per linked picture URL.
std::string LinkingDocument(const std::string& firstUrl, const std::string& secondUrl);

// How many pictures a PDF draws.
std::size_t PicturesInPdf(const std::string& pdf);
