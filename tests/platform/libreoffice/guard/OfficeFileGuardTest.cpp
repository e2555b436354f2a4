// SPDX-License-Identifier: AGPL-3.0-or-later
// The file guard, preloaded into an ordinary program, opens what its rules allow and nothing
// else, however the name is spelled: through a link, a way up or a relative path.
#include "PathText.h"
#include "RunProgram.h"
#include "ScopedTempDir.h"
#include "TestPdf.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

struct Case {
    const char* what;
    std::vector<std::string> command; // run in the allowed folder; {} is the test's folder
    bool allowed;
};

TEST(OfficeFileGuardTest, OpensWhatTheRulesAllowAndNothingElse) {
    ScopedTempDir dir;
    const std::string top = dir.path().string();
    fs::create_directories(dir.path() / "allowed");
    fs::create_directories(dir.path() / "writable");
    WriteFile(top + "/allowed/readable.txt", "readable\n");
    WriteFile(top + "/private.txt", "private\n");
    fs::create_symlink("../private.txt", dir.path() / "allowed" / "link.txt");

    const Case cases[] = {
        {"a file beneath a readable folder", {"/bin/cat", top + "/allowed/readable.txt"}, true},
        {"the same by a relative name", {"/bin/cat", "readable.txt"}, true},
        {"a file outside every rule", {"/bin/cat", top + "/private.txt"}, false},
        {"a link out of the readable folder", {"/bin/cat", top + "/allowed/link.txt"}, false},
        {"a way up out of it", {"/bin/cat", top + "/allowed/../private.txt"}, false},
        {"a relative way up", {"/bin/cat", "../private.txt"}, false},
        {"a system file", {"/bin/cat", "/etc/passwd"}, false},
        {"a file written in a writable folder",
         {"/bin/sh", "-c", "echo x > " + ShellQuoted(top + "/writable/new.txt")},
         true},
        {"a file written in a folder that is only readable",
         {"/bin/sh", "-c", "echo x > " + ShellQuoted(top + "/allowed/new.txt")},
         false},
        {"a folder listed outside every rule", {"/bin/ls", top}, false},
        // Another program would run without the guard.
        {"a program started", {"/bin/sh", "-c", "/bin/true"}, false},
        // LibreOffice makes its pipes in /tmp only where it is writable, as `access` says.
        {"/tmp asked whether writable", {"/bin/sh", "-c", "test -w /tmp"}, false},
    };
    // The loader splits LD_PRELOAD at spaces and colons, which the build's path may hold: the
    // guard is preloaded from a folder of plain name.
    ScopedTempDir plain(fs::path("/tmp"));
    const fs::path guard = plain.path() / "pagecast-office-files.so";
    fs::copy_file(PAGECAST_OFFICE_FILE_GUARD, guard);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const ProgramRun run = RunProgram(
            test.command,
            {{},
             {{"LD_PRELOAD", guard.string()},
              {"PAGECAST_OFFICE_READABLE", top + "/allowed\n/usr\n/lib\n/etc/ld.so.cache"},
              {"PAGECAST_OFFICE_WRITABLE", top + "/writable\n/dev/null"}},
             top + "/allowed"});
        EXPECT_EQ(run.exitCode == 0, test.allowed) << run.standardError;
        EXPECT_EQ(run.standardOutput.find("private"), std::string::npos);
    }
    EXPECT_TRUE(fs::exists(dir.path() / "writable" / "new.txt"));
    EXPECT_FALSE(fs::exists(dir.path() / "allowed" / "new.txt"));
}

// Where Landlock holds the files, the guard only keeps LibreOffice's pipes out of /tmp.
TEST(OfficeFileGuardTest, ForPipesAloneItOpensAndRunsAnythingButSaysTmpIsNotWritable) {
    ScopedTempDir dir;
    WriteFile((dir.path() / "private.txt").string(), "private\n");
    ScopedTempDir plain(fs::path("/tmp"));
    const fs::path guard = plain.path() / "pagecast-office-files.so";
    fs::copy_file(PAGECAST_OFFICE_FILE_GUARD, guard);
    const ProgramEnvironment pipes{
        {}, {{"LD_PRELOAD", guard.string()}, {"PAGECAST_OFFICE_GUARD", "pipes"}}, {}};
    EXPECT_EQ(RunProgram({"/bin/cat", (dir.path() / "private.txt").string()}, pipes).exitCode, 0);
    EXPECT_EQ(RunProgram({"/bin/sh", "-c", "/bin/true"}, pipes).exitCode, 0);
    for (const char* folder : {"/tmp", "/tmp/", "/var/tmp"}) {
        SCOPED_TRACE(folder);
        EXPECT_NE(RunProgram({"/bin/sh", "-c", std::string("test -w ") + folder}, pipes).exitCode,
                  0);
        EXPECT_EQ(RunProgram({"/bin/sh", "-c", std::string("test -r ") + folder}, pipes).exitCode,
                  0);
    }
}

} // namespace
