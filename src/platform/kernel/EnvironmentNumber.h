// SPDX-License-Identifier: AGPL-3.0-or-later
// Limits that a user sets through the environment.
#pragma once

#include <chrono>
#include <optional>

namespace platform {

// The whole number in the environment variable `name` (decimal digits and nothing else); none
// when it is unset, empty or anything else. A number too large to hold reads as the largest.
std::optional<unsigned long long> EnvironmentNumber(const char* name);

// A time limit in whole seconds in the environment variable `name`, read as EnvironmentNumber
// reads it: none there is `fallback`; 0, or more than a century, is no limit (a zero duration).
// Nothing runs for a century, and a few would overflow a clock's nanoseconds.
std::chrono::seconds EnvironmentTimeLimit(const char* name, std::chrono::seconds fallback);

} // namespace platform
