// SPDX-License-Identifier: AGPL-3.0-or-later
#include "job/IntermediatePdf.h"

#include "ScopedTempDir.h"
#include "TestPdf.h"
#include "platform/kernel/Tick.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace fs = std::filesystem;

namespace {

TEST(IntermediatePdfTest, NameIsTheTickCountInEightHexDigits) {
    EXPECT_EQ(IntermediatePdfName(L"/app/Temp/", 0x37A1F2), L"/app/Temp/0037A1F2.pdf");
    EXPECT_EQ(IntermediatePdfName(L"/app/Temp/", 0xFFFFFFFF), L"/app/Temp/FFFFFFFF.pdf");
    EXPECT_EQ(IntermediatePdfName(L"/app/Temp/", 0), L"/app/Temp/00000000.pdf");
}

TEST(IntermediatePdfTest, TakenNamesAreSkippedAndTheNewOneIsReserved) {
    ScopedTempDir dir;
    const DWORD tick = GetTickCount();
    constexpr DWORD kTaken = 2000; // two seconds of names
    for (DWORD i = 0; i < kTaken; ++i)
        ::WriteFile(fs::path(IntermediatePdfName(dir.folder(), tick + i)).string(), "");
    const std::wstring reserved = ReserveIntermediatePdf(dir.folder());
    const DWORD after = GetTickCount();
    // The first free name from the moment of the call: past the taken ones, or, on a machine
    // slow enough to need more than two seconds to get there, that moment's own.
    const auto number =
        static_cast<DWORD>(std::stoul(fs::path(reserved).stem().string(), nullptr, 16));
    EXPECT_GE(number, tick + kTaken);
    EXPECT_LE(number, std::max(tick + kTaken, after));
    EXPECT_EQ(reserved, IntermediatePdfName(dir.folder(), number));
    EXPECT_TRUE(fs::exists(reserved));

    ReleaseUnusedIntermediatePdf(reserved);
    EXPECT_FALSE(fs::exists(reserved)) << "an empty reservation is removed";
    const std::wstring written = IntermediatePdfName(dir.folder(), tick);
    ::WriteFile(fs::path(written).string(), "%PDF");
    ReleaseUnusedIntermediatePdf(written);
    EXPECT_TRUE(fs::exists(written)) << "what an exporter wrote stays";
}

} // namespace
