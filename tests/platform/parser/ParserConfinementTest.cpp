// SPDX-License-Identifier: AGPL-3.0-or-later
// The parser program's walls, put up by a probe that acts as a taken-over parser would (see
// ParserProbe.cpp), started as the program starts the parser: it reads its document and writes
// its output alone, reaches no server on 127.0.0.1 and starts no program; where the kernel offers
// no Landlock (through without_confinement) the files are open to it, but not the network or
// programs.
#include "LocalWebServer.h"
#include "ScopedTempDir.h"
#include "TestPdf.h"

#include "platform/confine/Landlock.h"
#include "platform/kernel/BoundedRun.h"
#include "platform/kernel/ParserProgram.h"
#include "platform/kernel/Pipe.h"
#include "platform/kernel/UniqueFd.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    return text;
}

std::string PortOf(const std::string& url) {
    const std::size_t colon = url.rfind(':');
    return url.substr(colon + 1, url.find('/', colon) - colon - 1);
}

TEST(ParserConfinementTest, AParserReachesItsDocumentAloneNoServerAndNoProgram) {
    struct Case {
        const char* task;
        bool confined;
        const char* expected;
    };
    const std::string denied = std::to_string(EACCES);
    const std::string noSocket = std::to_string(EAFNOSUPPORT);
    const std::string noProgram = std::to_string(EPERM);
    const std::string walls = "connect " + noSocket + "\nprogram " + noProgram + "\n";
    const std::string check = "document ok\nbeside ok\nsecret " + denied + "\n" + walls;
    const std::string count = "document ok\nbeside " + denied + "\nsecret " + denied + "\n" + walls;
    const std::string open = "document ok\nbeside ok\nsecret ok\n" + walls;
    const Case cases[] = {
        {platform::kPackageCheckTask, true, check.c_str()},
        {platform::kPageCountTask, true, count.c_str()},
        {platform::kPackageCheckTask, false, open.c_str()},
        {platform::kPageCountTask, false, open.c_str()},
    };
    LocalWebServer server("a picture");
    const std::string port = PortOf(server.Url());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.task) + (c.confined ? ", confined" : ", without confinement"));
        if (c.confined && platform::LandlockAbi() == 0) {
            std::printf("Left out: the kernel offers no Landlock\n");
            continue;
        }
        ScopedTempDir dir;
        const fs::path secret = dir.path() / "secret.txt";
        WriteFile(secret.string(), "private");
        // The package check's copy in a folder of its own; the PDF beside the secret.
        const bool isCheck = std::string(c.task) == platform::kPackageCheckTask;
        const fs::path document =
            isCheck ? dir.path() / "check" / "copy.docx" : dir.path() / "a.pdf";
        fs::create_directories(document.parent_path());
        WriteFile(document.string(), MakeTestPdf(1));
        const platform::UniqueFd given(
            ::open(isCheck ? document.parent_path().c_str() : document.c_str(),
                   (isCheck ? O_PATH | O_DIRECTORY : O_RDONLY) | O_CLOEXEC));
        ASSERT_GE(given.get(), 0);
        std::vector<std::string> command = {PARSER_PROBE, c.task};
        if (isCheck)
            command.push_back(document.filename().string());
        command.insert(command.end(), {secret.string(), port});
        if (!c.confined)
            command.insert(command.begin(), WITHOUT_CONFINEMENT);
        platform::Pipe report;
        ASSERT_TRUE(report.valid());
        EXPECT_EQ(platform::RunBoundedProgram(command, {given.get(), report.write()},
                                              std::chrono::seconds(60)),
                  platform::BoundedOutcome::Done);
        report.CloseWrite();
        EXPECT_EQ(ReadAll(report.read()), c.expected);
    }
    EXPECT_TRUE(server.Requests().empty()) << server.Requests().front();
}

} // namespace
