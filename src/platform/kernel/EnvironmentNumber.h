// SPDX-License-Identifier: AGPL-3.0-or-later
// Limits that a user sets through the environment.
#pragma once

#include <optional>

namespace platform {

// The whole number in the environment variable `name` (decimal digits and nothing else); none
// when it is unset, empty or anything else. A number too large to hold reads as the largest.
std::optional<unsigned long long> EnvironmentNumber(const char* name);

} // namespace platform
