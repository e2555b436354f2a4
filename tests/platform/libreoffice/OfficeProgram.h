// SPDX-License-Identifier: AGPL-3.0-or-later
// Running the built program on office documents through real LibreOffice, in a folder of the
// test's own, and watching the LibreOffice processes it starts.
#pragma once

#include "PathText.h"
#include "RunProgram.h"
#include "ScopedTempDir.h"
#include "TestPdf.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

// The built program with the modules and the parser it finds beside itself, copied into `bin`.
inline void CopyProgramInto(const std::filesystem::path& bin) {
    namespace fs = std::filesystem;
    fs::create_directories(bin);
    fs::copy_file(PAGECAST_EXE, bin / "pagecast");
    fs::copy_file(PAGECAST_OFFICE_MODULE, bin / "pagecast-office.so");
    fs::copy_file(PAGECAST_OFFICE_FILE_GUARD, bin / "pagecast-office-files.so");
    fs::copy_file(PAGECAST_PARSER, bin / "pagecast-parser");
}

// The LibreOffice processes that a pagecast process started: their pipe names carry its id.
inline std::vector<pid_t> OfficeProcessesOf(pid_t pagecast) {
    return ProcessesWithCommandLine("name=pagecast-" + std::to_string(pagecast) + "-");
}

// Ends the LibreOffices kept on the profiles under the folder, and waits for their keepers, which
// the program runs: asked to end, LibreOffice removes its pipes in /tmp; one that does not is
// killed. True when none is left.
inline bool EndKeptOffices(const std::filesystem::path& profiles,
                           const std::filesystem::path& program) {
    using namespace std::chrono_literals;
    // LibreOffice's command line names its profile by URL.
    const std::string profile = FileUrl(profiles) + "/profile-";
    const auto noOffice = [&] { return ProcessesWithCommandLine(profile).empty(); };
    for (pid_t office : ProcessesWithCommandLine(profile))
        ::kill(office, SIGTERM);
    if (!WaitFor(noOffice, 20s)) {
        for (pid_t office : ProcessesWithCommandLine(profile))
            ::kill(office, SIGKILL);
    }
    const bool officesGone = WaitFor(noOffice, 30s);
    const bool keepersGone =
        WaitFor([&] { return ProcessesWithCommandLine(program.string()).empty(); }, 30s);
    return officesGone && keepersGone;
}

// True once the pagecast process is connected to its LibreOffice: the private pipe then has an
// accepted connection beside the listening one. With a network of its own, LibreOffice's listening
// socket is listed in its namespace and the accepted one in ours.
inline bool ConnectedToOffice(pid_t pagecast) {
    const std::string name = "pagecast-" + std::to_string(pagecast) + "-";
    std::vector<std::string> tables = {"/proc/net/unix"};
    for (pid_t office : OfficeProcessesOf(pagecast))
        tables.push_back("/proc/" + std::to_string(office) + "/net/unix");
    std::set<std::string> inodes;
    for (const std::string& table : tables) {
        std::ifstream sockets(table);
        for (std::string line; std::getline(sockets, line);) {
            std::istringstream fields(line);
            std::string field, inode;
            for (int column = 0; column < 7 && fields >> field; ++column)
                inode = field;
            if (line.find(name) != std::string::npos)
                inodes.insert(inode);
        }
    }
    return inodes.size() >= 2;
}

// Whether a process still runs: it exists and has not ended (a zombie has).
inline bool StillRunning(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
        return false;
    std::istringstream fields(line.substr(line.rfind(')') + 1));
    char state = 'Z';
    fields >> state;
    return state != 'Z' && state != 'X';
}

// Freezes the LibreOffice of a pagecast process with SIGSTOP as soon as it is connected, so that
// a fault injected next lands in the middle of the conversion. The conversion ends some tenths of
// a second after the connection, so it may win the race: then false, and the caller tries a new
// run. True once the frozen LibreOffice is there and pagecast still waits for it.
inline bool FreezeOfficeMidConversion(pid_t pagecast) {
    if (!WaitFor([&] { return ConnectedToOffice(pagecast); }, std::chrono::seconds(120)))
        return false;
    const std::vector<pid_t> office = OfficeProcessesOf(pagecast);
    for (pid_t pid : office)
        ::kill(pid, SIGSTOP);
    if (office.empty() || !StillRunning(pagecast) || !ConnectedToOffice(pagecast)) {
        for (pid_t pid : office)
            ::kill(pid, SIGCONT);
        return false;
    }
    return true;
}

// Runs the command until a run is caught in the middle of its conversion, its LibreOffice frozen;
// null when none was in a few tries. A run that finished first has ended with its LibreOffice.
inline std::unique_ptr<ChildProgram>
StartFrozenMidConversion(const std::vector<std::string>& command,
                         const ProgramEnvironment& environment) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        auto child = std::make_unique<ChildProgram>(command, environment);
        if (FreezeOfficeMidConversion(child->pid()))
            return child;
        const pid_t pid = child->pid();
        child->Wait();
        WaitFor([&] { return OfficeProcessesOf(pid).empty(); }, std::chrono::seconds(30));
    }
    return nullptr;
}

// A copy of the program with its office module in a folder of its own, so that its Temp folder
// is the test's, and a cache and temporary folder of the test's own for LibreOffice's profiles.
class OfficeProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        CopyProgramInto(bin());
        fs::create_directories(out());
        fs::create_directories(cache());
        fs::create_directories(temp());
    }
    std::filesystem::path bin() const { return dir.path() / "bin"; }
    std::filesystem::path program() const { return bin() / "pagecast"; }
    std::filesystem::path out() const { return dir.path() / "out"; }
    std::filesystem::path cache() const { return dir.path() / "cache"; }
    std::filesystem::path temp() const { return dir.path() / "tmp"; }
    std::filesystem::path profiles() const { return cache() / "pagecast"; }
    std::filesystem::path Fixture(const std::string& name, const std::string& as = {}) const {
        const auto copy = dir.path() / (as.empty() ? name : as);
        if (!std::filesystem::exists(copy))
            std::filesystem::copy_file(std::filesystem::path(PAGECAST_FIXTURES) / name, copy);
        return copy;
    }
    std::vector<std::string> Command(const std::filesystem::path& source, const char* pdf = "1",
                                     const char* pictures = "0") const {
        return {program().string(), source.string(), out().string(), pdf, pictures, "72"};
    }
    ProgramEnvironment Environment(std::vector<std::pair<std::string, std::string>> more = {}) {
        more.emplace_back("XDG_CACHE_HOME", cache().string());
        more.emplace_back("TMPDIR", temp().string());
        return {{}, more};
    }
    // Runs to the end and checks that LibreOffice, which may still be writing its profile after
    // the conversion, ends by itself.
    ProgramRun Run(const std::vector<std::string>& command, const ProgramEnvironment& environment) {
        ChildProgram child(command, environment);
        const pid_t pid = child.pid();
        ProgramRun run = child.Wait();
        EXPECT_FALSE(child.TimedOut());
        EXPECT_TRUE(
            WaitFor([&] { return OfficeProcessesOf(pid).empty(); }, std::chrono::seconds(30)))
            << "LibreOffice did not end after the conversion";
        return run;
    }
    ProgramRun Convert(const std::filesystem::path& source, const char* pdf = "1",
                       const char* pictures = "0") {
        return Run(Command(source, pdf, pictures), Environment());
    }

    ScopedTempDir dir;
};
