// SPDX-License-Identifier: AGPL-3.0-or-later
// The built program given a source that is no file: a pipe, a device or a folder fails at once,
// 255 for an office document and 2 for a PDF, without any engine waiting on it; a link to a file
// converts as the file does.
#include "RunProgram.h"
#include "ScopedTempDir.h"
#include "TestPdf.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

TEST(SourceFileTest, OnlyAFileOrALinkToOneReachesAnEngine) {
    ScopedTempDir dir;
    const fs::path out = dir.path() / "out";
    fs::create_directories(out);
    WriteFile((dir.path() / "real.pdf").string(), MakeTestPdf(1));
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        int exitCode;
    };
    const auto fifo = [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); };
    const auto device = [](const fs::path& path) { fs::create_symlink("/dev/zero", path); };
    const auto folder = [](const fs::path& path) { fs::create_directory(path); };
    const Case cases[] = {
        {"pipe.docx", fifo, 255},
        {"pipe.pdf", fifo, 2},
        {"zero.doc", device, 255},
        {"zero.pdf", device, 2},
        {"folder.xlsx", folder, 255},
        {"linked.pdf",
         [&](const fs::path& path) { fs::create_symlink(dir.path() / "real.pdf", path); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path source = dir.path() / c.name;
        c.make(source);
        ChildProgram child({PAGECAST_EXE, source.string(), out.string(), "0", "1", "10"}, {});
        const ProgramRun run = child.Wait(120s);
        EXPECT_FALSE(child.TimedOut()) << "an engine waited on it";
        EXPECT_EQ(run.exitCode, c.exitCode) << run.standardError;
    }
}

} // namespace
