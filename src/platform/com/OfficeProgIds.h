// SPDX-License-Identifier: AGPL-3.0-or-later
// The ProgIDs of the office applications that the office servers' module serves.
#pragma once

namespace platform {

inline constexpr const wchar_t* kWordProgId = L"Word.Application";
inline constexpr const wchar_t* kExcelProgId = L"Excel.Application";
inline constexpr const wchar_t* kPowerPointProgId = L"Powerpoint.Application";
inline constexpr const wchar_t* kOfficeProgIds[] = {kWordProgId, kExcelProgId, kPowerPointProgId};

} // namespace platform
