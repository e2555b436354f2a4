// SPDX-License-Identifier: AGPL-3.0-or-later
// What a file system keeps free whatever Pagecast writes to it.
#include "platform/kernel/DiskReserve.h"

#include <gtest/gtest.h>

namespace {

// Checks the room left above a reserve, first as arithmetic on given sizes, then through the
// overload taking a string.
constexpr unsigned long long kMiB = 1ULL << 20;
constexpr unsigned long long kGiB = 1ULL << 30;

TEST(DiskReserveTest, AFileSystemKeeps256MiBOrATwentiethOfASmallOne) {
    struct Case {
        unsigned long long total;
        unsigned long long available;
        unsigned long long room;
    };
    // The smaller reserve applies: a twentieth of 500 GiB is 25 GiB, so 256 MiB is kept. With less
    // than that free the room is 0, where a bare unsigned subtraction would wrap.
    const Case cases[] = {
        {500 * kGiB, 10 * kGiB, 10 * kGiB - 256 * kMiB},
        {500 * kGiB, 256 * kMiB, 0},
        {500 * kGiB, 100 * kMiB, 0},
        {100 * kMiB, 12 * kMiB, 7 * kMiB}, // a tmpfs of 100 MiB keeps 5
        {100 * kMiB, 5 * kMiB, 0},
        {0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::RoomAboveReserve(c.total, c.available), c.room)
            << c.total << " bytes, " << c.available << " free";
    }
    EXPECT_EQ(platform::RoomAboveReserve(std::string()), std::nullopt);
    // Only that there is a figure, since its value depends on the machine.
    EXPECT_NE(platform::RoomAboveReserve(std::string("/")), std::nullopt);
}

} // namespace
