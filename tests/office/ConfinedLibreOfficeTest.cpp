// A LibreOffice process of ours, driven over UNO without the office servers, so that nothing but
// its confinement stands between a document and what the document links to: it is loaded with
// its links updated. Confined, LibreOffice reaches neither a picture in a file outside its set nor
// one on a server on 127.0.0.1; unconfined, the same LibreOffice draws both, which shows that the
// test would see the fault.
#include "ScopedTempDir.h"

#include "platform/office/LibreOfficeProcess.h"

#include <arpa/inet.h>
#include <atomic>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <rtl/bootstrap.hxx>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
namespace css = com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using platform::office::LibreOfficeProcess;
using namespace std::chrono_literals;

namespace {

// A picture of one pixel of the colour, as a BMP file: 14 + 40 bytes of headers and one row.
std::string OnePixelBmp(std::uint32_t bgr) {
    // Appends the low bytes of the value, lowest first, whatever the byte order of the machine:
    // le(s, 58, 4) adds 3A 00 00 00.
    auto le = [](std::string& s, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            s.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    std::string bmp = "BM";
    // The size of the whole file: 54 bytes of headers and a row of 4, since the 3 bytes of one
    // 24-bit pixel are padded to a multiple of four.
    le(bmp, 58, 4);
    le(bmp, 0, 4);
    // Where the pixels begin, straight after both headers.
    le(bmp, 54, 4);
    le(bmp, 40, 4);
    le(bmp, 1, 4);
    le(bmp, 1, 4);
    le(bmp, 1, 2);
    le(bmp, 24, 2);
    le(bmp, 0, 4);
    le(bmp, 4, 4);
    le(bmp, 2835, 4);
    le(bmp, 2835, 4);
    le(bmp, 0, 4);
    le(bmp, 0, 4);
    // Lowest byte first is the blue, green, red order of a BMP, and the zero top byte is the row's
    // padding: 0xFF0000 is written 00 00 FF 00, which is red, and 0x0000FF is blue.
    le(bmp, bgr, 4);
    return bmp;
}

// An HTTP server on 127.0.0.1 that answers every request with a red pixel and counts them.
class LoopbackServer {
public:
    LoopbackServer() {
        // The port stays 0 in the zeroed address, so the system picks a free one at bind and
        // getsockname reads it back. Tests running side by side therefore cannot collide on a
        // fixed port.
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_socket, 8) != 0 ||
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("no server on 127.0.0.1");
        m_port = ntohs(address.sin_port);
        // Started last, when the socket already listens and the port is known.
        m_thread = std::thread([this] { Serve(); });
    }
    ~LoopbackServer() {
        // The flag must be set before the join, or Serve would never leave its loop. The socket is
        // closed only after the join, so the thread never polls a closed descriptor.
        m_stop = true;
        m_thread.join();
        ::close(m_socket);
    }
    int port() const { return m_port; }
    int connections() const { return m_connections; }

private:
    void Serve() {
        while (!m_stop) {
            pollfd waiting{m_socket, POLLIN, 0};
            // Waits at most 50 ms at a time, so that a stop is noticed soon even if nobody ever
            // connects; a plain blocking accept would hang the destructor's join.
            if (::poll(&waiting, 1, 50) <= 0)
                continue;
            const int client = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            // Counted on acceptance, before anything is read, so a client that connects and sends
            // no proper request still counts as having reached the server.
            ++m_connections;
            char request[4096];
            ssize_t ignored = ::recv(client, request, sizeof(request), 0);
            const std::string body = OnePixelBmp(0xFF0000);
            const std::string answer =
                "HTTP/1.0 200 OK\r\nContent-Type: image/bmp\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\n\r\n" + body;
            // MSG_NOSIGNAL keeps a client that has already hung up from ending the whole test
            // process with SIGPIPE.
            ignored = ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
            (void)ignored;
            ::close(client);
        }
    }

    int m_socket = -1;
    int m_port = 0;
    // Atomic because Serve's thread writes it while the test's thread reads it.
    std::atomic<int> m_connections{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A text document with two linked pictures, one from each place.
std::string LinkingDocument(const std::string& fileUrl, const std::string& httpUrl) {
    std::string pictures;
    // The URLs go into the attribute as they are, so they must hold nothing that XML would need
    // escaped, such as an ampersand or a quote.
    for (const std::string& url : {fileUrl, httpUrl}) {
        pictures += "<text:p><draw:frame text:anchor-type=\"as-char\" svg:width=\"2cm\" "
                    "svg:height=\"2cm\"><draw:image xlink:href=\"" +
                    url +
                    "\" xlink:type=\"simple\" xlink:show=\"embed\" "
                    "xlink:actuate=\"onLoad\"/></draw:frame></text:p>";
    }
    // Flat OpenDocument: the whole document is one XML file, so no zip package has to be built.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink" office:version="1.2"
 office:mimetype="application/vnd.oasis.opendocument.text">
<office:body><office:text><text:p>Linked pictures</text:p>)" +
           pictures + "</office:text></office:body></office:document>\n";
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
std::size_t CountOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The path must be ASCII and is not percent-encoded.
rtl::OUString Url(const fs::path& path) {
    return rtl::OUString::createFromAscii(("file://" + path.string()).c_str());
}

css::beans::PropertyValue Property(const char* name, const Any& value) {
    css::beans::PropertyValue property;
    property.Name = rtl::OUString::createFromAscii(name);
    property.Value = value;
    return property;
}

// Built on the first call and shared by later ones. The reference is allocated and deliberately
// not deleted, so no UNO object is torn down among the static destructors at exit. URE_BOOTSTRAP
// has to be set before the bootstrap call that reads it.
Reference<css::uno::XComponentContext> LocalContext() {
    static auto* context = [] {
        rtl::Bootstrap::set("URE_BOOTSTRAP",
                            "vnd.sun.star.pathname:/usr/lib/libreoffice/program/fundamentalrc");
        return new Reference<css::uno::XComponentContext>(
            cppu::defaultBootstrap_InitialComponentContext());
    }();
    return *context;
}

// Starts LibreOffice on the profile and connects; a fresh profile asks for one restart.
Reference<css::frame::XDesktop2> Connect(LibreOfficeProcess& process, const fs::path& profile) {
    if (!process.Start(Url(profile).toUtf8().getStr()))
        return {};
    auto resolver = css::bridge::UnoUrlResolver::create(LocalContext());
    // One deadline for everything, a restart included.
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // Start is called again only if the process ended with 81. Any other status, or a restart
        // that fails, gives up at once with an empty reference instead of waiting out the
        // deadline.
        if (process.HasExited(&status) &&
            (status != 81 || !process.Start(Url(profile).toUtf8().getStr())))
            return {};
        // Until LibreOffice listens, resolve throws NoConnectException, which means try again in
        // 20 ms. Other exceptions pass through to the test.
        try {
            Reference<css::uno::XComponentContext> remote(
                resolver->resolve(rtl::OUString::createFromAscii(process.ConnectionUrl().c_str())),
                css::uno::UNO_QUERY_THROW);
            return css::frame::Desktop::create(remote);
        } catch (const css::connection::NoConnectException&) {
            std::this_thread::sleep_for(20ms);
        }
    }
    return {};
}

// What the two links led to: connections the server accepted, and image objects found in the
// exported PDF.
struct Outcome {
    int serverConnections;
    std::size_t picturesDrawn;
};

// Loads the document with its links updated and exports it to PDF, both in the profile folder,
// the one place a confined LibreOffice can read.
Outcome ExportLinkingDocument(bool confined) {
    // Declared first and so destroyed last: the folder outlives the server and the process that
    // use it.
    ScopedTempDir dir;
    const fs::path profile = dir.path() / "profile";
    fs::create_directories(profile);
    // Beside the profile folder, not in it, which puts it out of reach of a process confined to
    // the profile.
    const fs::path outside = dir.path() / "outside.bmp";
    std::ofstream(outside, std::ios::binary) << OnePixelBmp(0x0000FF);
    LoopbackServer server;
    const fs::path document = profile / "linking.fodt";
    std::ofstream(document) << LinkingDocument("file://" + outside.string(),
                                               "http://127.0.0.1:" + std::to_string(server.port()) +
                                                   "/picture.bmp");
    const fs::path pdf = profile / "linking.pdf";

    // The confinement is set before Connect, since that is where the process starts.
    LibreOfficeProcess process;
    if (confined)
        process.ConfineTo(profile.string());
    auto desktop = Connect(process, profile);
    if (!desktop.is())
        throw std::runtime_error("LibreOffice did not start");
    // FULL_UPDATE has the links followed on loading without a question, which a hidden document
    // could not put to anybody.
    const css::beans::PropertyValue load[] = {
        Property("Hidden", Any(true)),
        Property("UpdateDocMode", Any(css::document::UpdateDocMode::FULL_UPDATE))};
    const css::beans::PropertyValue store[] = {
        Property("FilterName", Any(rtl::OUString("writer_pdf_Export")))};
    // The number beside each array is its length and must follow it if a property is added. A load
    // that yields no document turns into an exception at UNO_QUERY_THROW.
    auto loaded = desktop->loadComponentFromURL(Url(document), "_blank", 0, {load, 2});
    Reference<css::frame::XStorable>(loaded, css::uno::UNO_QUERY_THROW)
        ->storeToURL(Url(pdf), {store, 1});
    Reference<css::util::XCloseable>(loaded, css::uno::UNO_QUERY_THROW)->close(true);
    desktop->terminate();
    // The connections are read only once the process has been waited for, so a late fetch is still
    // counted.
    process.WaitOrKill(10s);
    return {server.connections(), CountOf(ReadFile(pdf), "/Subtype/Image")};
}

// The server's count covers the network link, and the PDF's image count covers both links.
TEST(ConfinedLibreOffice, ReachesNoLinkedFileAndNoAddress) {
    const Outcome outcome = ExportLinkingDocument(true);
    EXPECT_EQ(outcome.serverConnections, 0);
    EXPECT_EQ(outcome.picturesDrawn, 0U);
}

TEST(ConfinedLibreOffice, UnconfinedTheSameDocumentDrawsBothPictures) {
    const Outcome outcome = ExportLinkingDocument(false);
    // Not an exact number, because one link may be fetched over more than one connection; the
    // pictures drawn are exactly the two linked.
    EXPECT_GT(outcome.serverConnections, 0);
    EXPECT_EQ(outcome.picturesDrawn, 2U);
}

} // namespace
