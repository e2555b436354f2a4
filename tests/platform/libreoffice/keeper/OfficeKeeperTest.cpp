// SPDX-License-Identifier: AGPL-3.0-or-later
// The keeper of a LibreOffice kept for the next document, with a stand-in for LibreOffice (a
// sleep): who may adopt it, what its adopter learns, and how it ends when its adopter goes or
// nobody comes.
#include "platform/libreoffice/keeper/OfficeKeeper.h"
#include "RunProgram.h"
#include "ScopedTempDir.h"
#include "TestAccount.h"
#include "TestPdf.h"
#include "platform/kernel/UniqueFd.h"
#include "platform/libreoffice/process/LibreOfficeProcess.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace platform::office;

namespace {

// LibreOffice's stand-in runs until it is ended, and not beyond its keeper. Its keeper listens in a
// folder whose path is longer than a socket's address can hold.
void ExecSleep(pid_t, const void*) {
    // Everything above descriptor 2 is closed before the exec. A flock lasts until the last copy
    // of its descriptor is closed, so a sleep that inherited one would keep the profile locked
    // after its keeper had gone.
    static char* const argv[] = {const_cast<char*>("sleep"), const_cast<char*>("600"), nullptr};
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::syscall(SYS_close_range, 3U, ~0U, 0U);
    ::execv("/bin/sleep", argv);
    ::_exit(127);
}

// The condition is tried before the clock is read, so it is tested at least once whatever the
// limit. False comes back only after a failed try past the deadline.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::seconds limit = 30s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// False both for a process that is gone, whose stat text holds no ")", and for a zombie.
bool Runs(pid_t pid) {
    // A zombie has ended too: its keeper reaps it an instant later.
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    // The program's name stands in parentheses and may itself hold a ")", so the last one is
    // sought. In "1234 (sleep) S 1" it is at 11, and the three characters after it, " S ", are
    // compared with " Z ".
    const std::size_t name = stat.rfind(')');
    return name != std::string::npos && stat.compare(name + 1, 3, " Z ") != 0;
}

// A kept stand-in under its keeper, its profile's lock held by the keeper alone.
class OfficeKeeperTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(folder);
        fs::create_directory(pipes);
        fs::permissions(pipes, fs::perms::owner_all);
        // The 100 letters of the folder and the 17 characters of "/profile-0.keeper" alone make
        // 117, more than the 108 bytes Linux gives sun_path.
        ASSERT_GT(socketPath().size(), sizeof(sockaddr_un::sun_path));
        const int lock = ::open(lockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_EQ(::flock(lock, LOCK_EX), 0);
        // The test closes its own copy of the lock straight afterwards. That releases nothing
        // while the keeper has a copy, and from then on LockIsHeld() tells of the keeper and not
        // of this process.
        started = StartKeeper({ExecSleep, nullptr}, lock);
        ::close(lock);
        ASSERT_GT(started.keeper, 0);
        // The keeper's pid may be known before it has started its child, and front() of an empty
        // list is undefined.
        ASSERT_TRUE(WaitUntil([&] { return !ChildrenOf(started.keeper).empty(); }));
        office = ChildrenOf(started.keeper).front();
        std::strcpy(record.pipeName, "pagecast-1-2-3");
        record.documents = 7;
        record.exchangesFiles = 1;
    }
    void TearDown() override {
        ::kill(office, SIGKILL);
        // KeeperStatus() sets the pid to -1 once it has reaped the keeper. Passed to waitpid, -1
        // would mean any child at all.
        if (started.keeper > 0)
            ::waitpid(started.keeper, nullptr, 0);
    }
    fs::path lockPath() const { return folder / "profile-0.lock"; }
    std::string socketPath() const { return (folder / kSocket).string(); }
    bool Adopt(Adoption& adoption) const { return AdoptFromKeeper(folder, kSocket, adoption); }
    // A flock belongs to an open file, not to a process, so a fresh open conflicts with a holder
    // even within this process. LOCK_NB makes the attempt fail at once instead of waiting; a lock
    // won here goes again with the close.
    bool LockIsHeld() const {
        const int lock = ::open(lockPath().c_str(), O_RDWR | O_CLOEXEC);
        const bool held = ::flock(lock, LOCK_EX | LOCK_NB) != 0;
        ::close(lock);
        return held;
    }
    // A failed ASSERT leaves only this helper, not the test that called it.
    void Keep(std::chrono::seconds idle) {
        ASSERT_TRUE(KeepUnderKeeper(started.control, idle, 1s, record, folder, kSocket));
    }
    // The keeper's end, as its wait status; a keeper that does not end fails the test.
    int KeeperStatus() {
        // The wait polls with WNOHANG so that a keeper that hangs fails the test after 30 seconds
        // and does not block it. The 0 then returned reads as a normal exit, which also fails the
        // callers' WIFSIGNALED checks.
        int status = 0;
        const bool ended = WaitUntil(
            [&] { return ::waitpid(started.keeper, &status, WNOHANG) == started.keeper; });
        EXPECT_TRUE(ended) << "the keeper did not end";
        if (ended)
            started.keeper = -1;
        return ended ? status : 0;
    }

    static constexpr const char* kSocket = "profile-0.keeper";
    ScopedTempDir dir;
    // Members are initialised in the order they are declared: dir has to come before folder, and
    // folder before pipes.
    const fs::path folder = dir.path() / std::string(100, 'k');
    const fs::path pipes = folder / "pipe";
    KeeperStart started;
    pid_t office = -1;
    KeptOfficeRecord record;
};

// What a crashed LibreOffice left in its temporary folder goes when its keeper sees it end: its
// files and folders, and its links without what they name; the files lent it there stay.
TEST(OfficeKeeperTemporaryFilesTest, GoWhenTheOfficeEnds) {
    ScopedTempDir dir;
    const fs::path temporary = dir.path() / "profile-0" / "tmp";
    const fs::path outside = dir.path() / "outside";
    fs::create_directories(temporary);
    fs::create_directories(outside / "folder");
    WriteFile((outside / "file").string(), "not LibreOffice's");
    WriteFile((outside / "folder" / "inner").string(), "not LibreOffice's");
    WriteFile((temporary / "passwd").string(), "user:x:1000:1000:Pagecast:/home/user:/bin/sh\n");
    WriteFile((temporary / "group").string(), "user:x:1000:\n");
    WriteFile((temporary / "lu1234abcd.tmp").string(), std::string(4096, 'x'));
    fs::create_directories(temporary / "lu5678efgh.tmp" / "deeper");
    WriteFile((temporary / "lu5678efgh.tmp" / "deeper" / "SfxDocument").string(), "x");
    // A folder named like a lent file, but deeper down. It must go with the rest: only the two
    // files at the top are spared.
    fs::create_directories(temporary / "lu5678efgh.tmp" / "deeper" / "passwd");
    // Links to a file and to a folder, at two depths. A removal that followed them would delete
    // "inner" outside the temporary folder.
    fs::create_symlink(outside / "file", temporary / "link-to-file");
    fs::create_symlink(outside / "folder", temporary / "link-to-folder");
    fs::create_symlink(outside / "folder", temporary / "lu5678efgh.tmp" / "link");

    const platform::UniqueFd folder(
        ::open(temporary.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    ASSERT_GE(folder.get(), 0);
    // No lock is passed, unlike in the fixture; the keeper gets the temporary folder as an open
    // descriptor.
    const KeeperStart started = StartKeeper({ExecSleep, nullptr}, -1, -1, folder.get());
    ASSERT_GT(started.keeper, 0);
    ASSERT_TRUE(WaitUntil([&] { return !ChildrenOf(started.keeper).empty(); }));
    ::kill(ChildrenOf(started.keeper).front(), SIGKILL); // a crash
    ::waitpid(started.keeper, nullptr, 0);
    ::close(started.control);

    // The keeper has been waited for, so its clearing is over before the folder is listed.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(temporary))
        left.push_back(entry.path().filename().string());
    // A directory iterator gives its entries in no particular order.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"group", "passwd"}));
    EXPECT_EQ(ReadFile((outside / "file").string()), "not LibreOffice's");
    EXPECT_EQ(ReadFile((outside / "folder" / "inner").string()), "not LibreOffice's");
}

TEST_F(OfficeKeeperTest, OneAdopterOfTwoGetsTheOfficeItsRecordAndItsProfile) {
    Keep(600s);
    Adoption adoptions[2];
    std::atomic<int> adopted{0};
    {
        // Both threads ask at once, each adding 1 or 0 to the count. The jthreads join at the end
        // of the block, so the adoptions are read only when both are done.
        std::jthread first([&] { adopted += Adopt(adoptions[0]); });
        std::jthread second([&] { adopted += Adopt(adoptions[1]); });
    }
    ASSERT_EQ(adopted, 1) << "two conversions never share one LibreOffice";
    // The winner is known by its control descriptor, which is not negative.
    const Adoption& adoption = adoptions[0].control >= 0 ? adoptions[0] : adoptions[1];
    EXPECT_STREQ(adoption.kept.pipeName, "pagecast-1-2-3");
    EXPECT_EQ(adoption.kept.documents, 7);
    // Descriptor numbers say nothing about what they refer to; the same inode shows that the one
    // handed over is the profile's lock file.
    struct stat given, lock;
    ASSERT_EQ(::fstat(adoption.lock, &given), 0);
    ASSERT_EQ(::stat(lockPath().c_str(), &lock), 0);
    EXPECT_EQ(given.st_ino, lock.st_ino) << "the adopter holds the profile's lock";
    EXPECT_FALSE(fs::exists(socketPath())) << "nobody else can connect";
    EXPECT_TRUE(Runs(office));

    // The adopter gone (as a process killed with -9 closes its descriptors): its LibreOffice goes.
    ::close(adoption.control);
    ::close(adoption.lock);
    EXPECT_TRUE(WaitUntil([&] { return !Runs(office); }));
    // The keeper ends by the same signal as its LibreOffice: SIGKILL here, SIGTERM when the keep
    // time runs out.
    const int status = KeeperStatus();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    EXPECT_FALSE(LockIsHeld());
}

TEST_F(OfficeKeeperTest, AnAdopterOwnsTheOfficeAsItsStarterDid) {
    Keep(600s);
    Adoption adoption;
    ASSERT_TRUE(Adopt(adoption));
    ::close(adoption.lock);
    // Only the lock is closed by the test; the control descriptor goes to the process object.
    LibreOfficeProcess process;
    process.Adopt(adoption.control, adoption.kept.pipeName, pipes, "");
    EXPECT_EQ(process.PipeName(), "pagecast-1-2-3");
    EXPECT_FALSE(process.HasExited());
    // Told by its keeper that LibreOffice has ended, though not its parent.
    ::kill(office, SIGKILL);
    EXPECT_TRUE(WaitUntil([&] { return process.HasExited(); }));
    // Asked a second time, since the end must stay known after the keeper's news of it has been
    // taken in.
    EXPECT_TRUE(process.HasExited());
}

TEST_F(OfficeKeeperTest, AnAdopterThatGivesTheOfficeUpHasItKilledAndWaitsForIt) {
    Keep(600s);
    Adoption adoption;
    ASSERT_TRUE(Adopt(adoption));
    ::close(adoption.lock);
    {
        // The check of the office stands inside the block, so that it is WaitOrKill, given no time
        // to wait, that must have ended it, and not the object's destructor.
        LibreOfficeProcess process;
        process.Adopt(adoption.control, adoption.kept.pipeName, pipes, "");
        process.WaitOrKill(0ms);
        EXPECT_FALSE(Runs(office)) << "ended by the time the wait returns";
    }
    EXPECT_TRUE(WIFSIGNALED(KeeperStatus()));
}

TEST_F(OfficeKeeperTest, AnOfficeNobodyAdoptsEndsAfterItsKeepTime) {
    // This descriptor writes to the lock file without taking the lock, so LockIsHeld() still
    // answers for the keeper. "kept" is written before the keep time starts, for the keeper to
    // replace with "ending" when that time is up.
    const platform::UniqueFd lock(::open(lockPath().c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_EQ(::pwrite(lock.get(), "kept", 4, 0), 4);
    Keep(1s);
    // These two checks have to run within the one second of keep time.
    EXPECT_TRUE(LockIsHeld());
    EXPECT_TRUE(fs::exists(socketPath()));
    const int status = KeeperStatus();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "asked to end: " << status;
    EXPECT_FALSE(fs::exists(socketPath()));
    EXPECT_FALSE(LockIsHeld());
    EXPECT_EQ(ReadFile(lockPath().string()), "ending");
}

TEST_F(OfficeKeeperTest, AnotherUserCannotAdoptTheOffice) {
    const TestAccount other;
    if (!other.whyNot().empty())
        GTEST_SKIP() << other.whyNot();
    Keep(600s);
    // Within their reach, as a careless folder would leave it: the keeper still refuses them.
    for (fs::path at = folder; at != dir.path().parent_path(); at = at.parent_path())
        fs::permissions(at, fs::perms::all);
    // Connecting to a Unix socket takes write permission on it and search permission on each
    // folder above. With all of them open, a refusal comes from the keeper and not from the file
    // system.
    fs::permissions(socketPath(), fs::perms::all);
    const pid_t child = ::fork();
    // The group is changed first, since after setuid the child would no longer have the right to
    // do it. The child leaves by _exit, so it runs no destructor and the temporary folder stays
    // for the parent.
    if (child == 0) {
        Adoption adoption;
        const bool adopted = ::setgid(other.gid()) == 0 && ::setuid(other.uid()) == 0 &&
                             AdoptFromKeeper(folder, kSocket, adoption);
        ::_exit(adopted ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other account adopted it";
    // A refused stranger must not use up the one adoption the keeper offers.
    Adoption adoption;
    EXPECT_TRUE(Adopt(adoption)) << "it still waits for our user";
    ::close(adoption.control);
    ::close(adoption.lock);
}

} // namespace
