// SPDX-License-Identifier: AGPL-3.0-or-later
// A LibreOffice process of ours, driven over UNO without the office servers, so that nothing but
// its confinement stands between a document and what the document links to: it is loaded with
// its links updated. Confined, LibreOffice reaches neither a picture in a file outside its set nor
// one on a server on 127.0.0.1; unconfined, the same LibreOffice draws both, which shows that the
// test would see the fault.
#include "LinkedPictures.h"
#include "LocalWebServer.h"
#include "PathText.h"
#include "ScopedTempDir.h"

#include "platform/confine/Landlock.h"
#include "platform/libreoffice/process/LibreOfficeProcess.h"
#include "platform/libreoffice/uno/OfficeConnection.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
namespace css = com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using platform::office::LibreOfficeProcess;
using namespace std::chrono_literals;

namespace {

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

rtl::OUString Url(const fs::path& path) {
    return rtl::OUString::createFromAscii(FileUrl(path).c_str());
}

css::beans::PropertyValue Property(const char* name, const Any& value) {
    css::beans::PropertyValue property;
    property.Name = rtl::OUString::createFromAscii(name);
    property.Value = value;
    return property;
}

// Starts LibreOffice on the profile and connects; a fresh profile asks for one restart.
Reference<css::frame::XDesktop2> Connect(LibreOfficeProcess& process, const fs::path& profile) {
    const std::string pipes = (profile / "pipe").string();
    if (!process.Start(Url(profile).toUtf8().getStr(), pipes))
        return {};
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (process.HasExited(&status) &&
            (status != 81 || !process.Start(Url(profile).toUtf8().getStr(), pipes)))
            return {};
        try {
            return css::frame::Desktop::create(
                platform::office::ConnectToOffice(process.Pipes(), process.PipeName()));
        } catch (const css::connection::NoConnectException&) {
            std::this_thread::sleep_for(20ms);
        }
    }
    return {};
}

struct Outcome {
    int serverConnections;
    std::size_t picturesDrawn;
};

// Loads the document with its links updated and exports it to PDF, both in the profile folder,
// the one place a confined LibreOffice can read.
Outcome ExportLinkingDocument(bool confined) {
    ScopedTempDir dir;
    const fs::path profile = dir.path() / "profile";
    fs::create_directories(profile);
    const fs::path outside = dir.path() / "outside.bmp";
    std::ofstream(outside, std::ios::binary) << OnePixelBmp(0x0000FF);
    LocalWebServer server{OnePixelBmp(0xFF0000)};
    const fs::path document = profile / "linking.fodt";
    std::ofstream(document) << LinkingDocument(FileUrl(outside), server.Url() + "picture.bmp");
    const fs::path pdf = profile / "linking.pdf";

    LibreOfficeProcess process;
    if (confined)
        process.ConfineTo(profile.string());
    auto desktop = Connect(process, profile);
    if (!desktop.is())
        throw std::runtime_error("LibreOffice did not start");
    const css::beans::PropertyValue load[] = {
        Property("Hidden", Any(true)),
        Property("UpdateDocMode", Any(css::document::UpdateDocMode::FULL_UPDATE))};
    const css::beans::PropertyValue store[] = {
        Property("FilterName", Any(rtl::OUString("writer_pdf_Export")))};
    auto loaded = desktop->loadComponentFromURL(Url(document), "_blank", 0, {load, 2});
    Reference<css::frame::XStorable>(loaded, css::uno::UNO_QUERY_THROW)
        ->storeToURL(Url(pdf), {store, 1});
    Reference<css::util::XCloseable>(loaded, css::uno::UNO_QUERY_THROW)->close(true);
    desktop->terminate();
    process.WaitOrKill(10s);
    return {static_cast<int>(server.Requests().size()), PicturesInPdf(ReadFile(pdf))};
}

TEST(LibreOfficeConfinementTest, ReachesNoLinkedFileAndNoAddress) {
    const Outcome outcome = ExportLinkingDocument(true);
    EXPECT_EQ(outcome.serverConnections, 0);
    EXPECT_EQ(outcome.picturesDrawn, 0U);
}

TEST(LibreOfficeConfinementTest, UnconfinedTheSameDocumentDrawsBothPictures) {
    const Outcome outcome = ExportLinkingDocument(false);
    EXPECT_GT(outcome.serverConnections, 0);
    EXPECT_EQ(outcome.picturesDrawn, 2U);
}

// Which of the files a LibreOffice of ours opens as documents when asked to, as a document's link
// would ask it.
std::vector<std::string> FilesOpened(bool confined, const std::vector<std::string>& files) {
    ScopedTempDir dir;
    const fs::path profile = dir.path() / "profile";
    fs::create_directories(profile);
    LibreOfficeProcess process;
    if (confined)
        process.ConfineTo(profile.string());
    auto desktop = Connect(process, profile);
    if (!desktop.is())
        throw std::runtime_error("LibreOffice did not start");
    const css::beans::PropertyValue load[] = {Property("Hidden", Any(true))};
    std::vector<std::string> opened;
    for (const std::string& file : files) {
        try {
            auto loaded = desktop->loadComponentFromURL(Url(file), "_blank", 0, {load, 1});
            if (loaded.is()) {
                opened.push_back(file);
                Reference<css::util::XCloseable>(loaded, css::uno::UNO_QUERY_THROW)->close(true);
            }
        } catch (const css::uno::Exception&) {
        }
    }
    desktop->terminate();
    process.WaitOrKill(10s);
    return opened;
}

// Files of /proc look empty to a document's loader, which opens none of them either way.
TEST(LibreOfficeConfinementTest, ReadsNeitherTheUsersNorTheHosts) {
    if (platform::LandlockAbi() == 0)
        GTEST_SKIP() << "the kernel offers no Landlock";
    const std::vector<std::string> files = {"/etc/passwd", "/etc/hosts"};
    EXPECT_EQ(FilesOpened(true, files), std::vector<std::string>());
    EXPECT_EQ(FilesOpened(false, files), files) << "unconfined, the test would see the fault";
}

} // namespace
