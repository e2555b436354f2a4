// SPDX-License-Identifier: AGPL-3.0-or-later
// What each result code of a conversion means, in one table.
#pragma once

// The meaning of a result code, for a person reading a trace.
const wchar_t* DescribeResult(int result);
