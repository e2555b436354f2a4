// SPDX-License-Identifier: AGPL-3.0-or-later
// How many instances the memory of a rendering, and of the machine, holds.
#include "platform/ghostscript/shares/MemoryUse.h"

#include <gtest/gtest.h>

namespace {

using platform::ghostscript::AvailableInMeminfo;
using platform::ghostscript::InstancesWithinMemory;

constexpr unsigned long long kMiB = 1ULL << 20;

TEST(MemoryUseTest, InstancesFitTheLimitAndWhatTheMachineHasLeft) {
    struct Case {
        unsigned long long limit;
        std::optional<unsigned long long> left;
        unsigned instances;
    };
    const Case cases[] = {
        {2048 * kMiB, std::nullopt, 16},
        {2048 * kMiB, 512 * kMiB, 4}, // the machine has less left than the limit
        {256 * kMiB, 64 * 1024 * kMiB, 2},
        {100 * kMiB, std::nullopt, 1}, // less than one instance's least is still one
        {0, 0, 1},
        {0, 1024 * kMiB, 8}, // no limit: what the machine has left
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InstancesWithinMemory(c.limit, c.left), c.instances)
            << c.limit << " limit, " << c.left.value_or(0) << " left";
    }
    EXPECT_GT(InstancesWithinMemory(0, std::nullopt), 1000U);
}

TEST(MemoryUseTest, WhatTheMachineHasLeftIsItsAvailableMemory) {
    EXPECT_EQ(AvailableInMeminfo("MemTotal:       24000000 kB\nMemFree:         1000000 kB\n"
                                 "MemAvailable:   12000000 kB\nBuffers:  1 kB\n"),
              12000000ULL * 1024);
    EXPECT_EQ(AvailableInMeminfo("MemTotal:       24000000 kB\n"), std::nullopt);
    EXPECT_NE(platform::ghostscript::MemoryLeft(), std::nullopt) << "this machine says nothing";
}

} // namespace
