// SPDX-License-Identifier: AGPL-3.0-or-later
// The cores a rendering may take: its own, within its quota, those nothing else keeps busy.
#include "platform/ghostscript/shares/CoreUse.h"

#include "ScopedTempDir.h"
#include "TestPdf.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sched.h>

namespace {

using platform::ghostscript::QuotaCores;

TEST(CoreUseTest, AQuotaGrantsItsCoresRoundedUp) {
    struct Case {
        const char* cpuMax;
        std::optional<unsigned> cores;
    };
    const Case cases[] = {
        {"max 100000\n", std::nullopt}, // no quota
        {"150000 100000\n", 2},         // one and a half cores
        {"100000 100000", 1},           //
        {"20000 100000", 1},            // a fifth of one: never none
        {"800000 100000", 8},           //
        {"", std::nullopt},             // no such file
        {"soon 100000", std::nullopt},  //
        {"100000", std::nullopt},       // no period
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuotaCores(c.cpuMax), c.cores) << c.cpuMax;
    // cgroup v1: the quota -1 is none.
    EXPECT_EQ(QuotaCores(-1, 100000), std::nullopt);
    EXPECT_EQ(QuotaCores(250000, 100000), 3U);
}

// The groups of /proc/self/cgroup read in a tree of cgroup files: the tightest quota of a group
// and those above it counts, in cgroup v2 and in v1's cpu hierarchy alike. (Neither can be
// delegated to a test everywhere: cgroup v2 has no cpu controller to give on some machines.)
TEST(CoreUseTest, TheTightestQuotaOfTheGroupsAndThoseAboveThemCounts) {
    namespace fs = std::filesystem;
    const ScopedTempDir dir;
    const fs::path& root = dir.path();
    const auto write = [&](const fs::path& file, const std::string& text) {
        fs::create_directories((root / file).parent_path());
        WriteFile((root / file).string(), text);
    };
    write("cpu.max", "max 100000\n");
    write("job/cpu.max", "250000 100000\n");
    write("job/task/cpu.max", "max 100000\n");
    write("open/cpu.max", "max 100000\n");
    write("cpu,cpuacct/v1/cpu.cfs_quota_us", "150000\n");
    write("cpu,cpuacct/v1/cpu.cfs_period_us", "100000\n");
    write("cpu,cpuacct/v1/inner/cpu.cfs_quota_us", "-1\n");
    write("cpu,cpuacct/v1/inner/cpu.cfs_period_us", "100000\n");
    write("cpu/tight/cpu.cfs_quota_us", "100000\n");
    write("cpu/tight/cpu.cfs_period_us", "100000\n");
    struct Case {
        const char* groups;
        std::optional<unsigned> cores;
    };
    const Case cases[] = {
        {"0::/job/task\n", 3U},                     // the quota of the group above
        {"0::/open\n", std::nullopt},               // none anywhere
        {"0::/\n", std::nullopt},                   //
        {"4:cpu,cpuacct:/v1/inner\n", 2U},          // v1, above
        {"3:memory:/v1\n0::/open\n", std::nullopt}, // no cpu controller there
        {"2:cpu:/tight\n0::/job\n", 1U},            // the tightest of both
        {"garbage", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::ghostscript::QuotaOfGroups(c.groups, root.string()), c.cores)
            << c.groups;
}

TEST(CoreUseTest, InstancesTakeTheCoresNothingElseKeepsBusy) {
    using platform::ghostscript::InstancesForIdleCores;
    struct Case {
        double idle;
        double ours; // busy with the rendering's own work while the cores were seen
        unsigned cap;
        unsigned instances;
    };
    const Case cases[] = {
        {0, 2, 2, 2},      // an idle machine of two, both busy with the start
        {0, 1.2, 2, 1},    // another conversion on the other core
        {0, 1.4, 2, 1},    //
        {0, 6.3, 7, 7},    // seven idle cores, a little of each taken by the machine itself
        {0, 5.7, 7, 6},    // one of seven busy with another's work
        {5.6, 2, 8, 8},    //
        {13, 1.9, 32, 15}, // fifteen cores nothing else uses
        {30, 2, 8, 8},     // at most the cap
        {0, 0, 4, 1},      // a busy machine: one instance, never none
        {-1, 1, 4, 1},     //
    };
    for (const Case& c : cases)
        EXPECT_EQ(InstancesForIdleCores(c.idle, c.ours, c.cap), c.instances)
            << c.idle << " idle, " << c.ours << " ours, at most " << c.cap;
}

// What this machine says stays within the cores this process may run on.
TEST(CoreUseTest, TheCoresSeenAreThoseThisProcessMayRunOn) {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    ASSERT_EQ(::sched_getaffinity(0, sizeof(cpus), &cpus), 0);
    const auto mine = static_cast<unsigned>(CPU_COUNT(&cpus));
    const unsigned usable = platform::ghostscript::UsableCores();
    EXPECT_GE(usable, 1U);
    EXPECT_LE(usable, mine);
    platform::ghostscript::CoreIdleness idleness;
    ASSERT_GE(idleness.descriptor(), 0);
    idleness.Restart();
    const std::optional<double> idle = idleness.IdleSince();
    ASSERT_TRUE(idle.has_value());
    EXPECT_GE(*idle, 0.0);
    EXPECT_LE(*idle, static_cast<double>(mine));
}

} // namespace
