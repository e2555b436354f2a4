// SPDX-License-Identifier: AGPL-3.0-or-later
// The name of an intermediate PDF in the Temp folder.
#pragma once

#include <string>

// The Temp folder followed by the tick count as eight upper-case hexadecimal digits and ".pdf".
// The file is created empty, exclusively, so that concurrent jobs never share one; when the name
// is taken, the next value is tried.
std::wstring ReserveIntermediatePdf(const std::wstring& tempFolder);
// Removes a reserved name that the exporter left empty, so that a failed export leaves nothing.
void ReleaseUnusedIntermediatePdf(const std::wstring& path);
// The name for one tick value, without reserving it.
std::wstring IntermediatePdfName(const std::wstring& tempFolder, unsigned long tick);
