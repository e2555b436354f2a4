// SPDX-License-Identifier: AGPL-3.0-or-later
// PAGECAST_OFFICE_TIMEOUT as the program reads it: whole seconds, 0 for none, anything else the
// default.
#include "platform/libreoffice/process/TimeLimit.h"
#include "platform/libreoffice/process/OfficeSettings.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

namespace {

using platform::office::kDefaultOfficeTimeLimit;
using platform::office::OfficeTimeLimit;
using std::chrono::seconds;

// Sets the variable for one case and puts back what the test process had.
class TimeoutVariable {
public:
    // A null value removes the variable for the case, while "" sets it to an empty string; the
    // table tests the two apart.
    explicit TimeoutVariable(const char* value) {
        // The old text is copied into a string at once, because the setenv or unsetenv below may
        // invalidate the pointer getenv returned.
        if (const char* previous = std::getenv(kName))
            m_previous = previous;
        if (value != nullptr)
            ::setenv(kName, value, 1);
        else
            ::unsetenv(kName);
    }
    ~TimeoutVariable() {
        // An empty optional means the variable was not set before, so it is removed again; one
        // that was set but empty comes back as empty.
        if (m_previous)
            ::setenv(kName, m_previous->c_str(), 1);
        else
            ::unsetenv(kName);
    }
    TimeoutVariable(const TimeoutVariable&) = delete;
    TimeoutVariable& operator=(const TimeoutVariable&) = delete;

private:
    static constexpr const char* kName = "PAGECAST_OFFICE_TIMEOUT";
    std::optional<std::string> m_previous;
};

TEST(TimeLimitTest, OfficeTimeoutIsReadAsWholeSecondsElseTheDefault) {
    constexpr seconds kNone{0};
    // A text of digits alone counts as a number however long, so 26 nines, more than 64 bits hold,
    // give no limit and not the default. The longest limit is 100 × 365 × 86400 = 3153600000
    // seconds.
    const std::pair<const char*, seconds> cases[] = {
        {nullptr, kDefaultOfficeTimeLimit},
        {"", kDefaultOfficeTimeLimit},
        {"0", kNone},
        {"000", kNone},
        {"20", seconds(20)},
        {"007", seconds(7)},
        {"3153600000", seconds(3153600000)}, // a century, the longest limit
        {"3153600001", kNone},               // beyond a century: none
        {"99999999999999999999999999", kNone},
        {"abc", kDefaultOfficeTimeLimit},
        {"20s", kDefaultOfficeTimeLimit},
        {"1.5", kDefaultOfficeTimeLimit},
        {"-5", kDefaultOfficeTimeLimit},
        {"+20", kDefaultOfficeTimeLimit},
        {" 20", kDefaultOfficeTimeLimit},
        {"20 ", kDefaultOfficeTimeLimit},
        {"0x10", kDefaultOfficeTimeLimit},
    };
    // The rows compare with the constant itself and would pass with any default; this pins it.
    ASSERT_EQ(kDefaultOfficeTimeLimit, seconds(300));
    for (const auto& [value, expected] : cases) {
        TimeoutVariable variable(value);
        EXPECT_EQ(OfficeTimeLimit(), expected) << (value == nullptr ? "unset" : value);
    }
}

} // namespace
