// SPDX-License-Identifier: AGPL-3.0-or-later
// The character that separates folders in a path on this platform.
#pragma once

inline constexpr wchar_t kPathSeparator = L'/';
