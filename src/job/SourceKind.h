// SPDX-License-Identifier: AGPL-3.0-or-later
// What a source document is, as its path tells.
#pragma once

#include <string>

enum class SourceKind { Word, Excel, PowerPoint, Pdf, Unrecognised };

// The characters after the last "."; the whole path when it has none.
std::wstring ExtensionOf(const std::wstring& path);
// The characters between the last separator and the last "."; empty when there is no "." after
// the last separator.
std::wstring StemOf(const std::wstring& path);
// Matches the exact lower-case extensions doc, docx, xls, xlsx, ppt, pptx and pdf.
SourceKind KindOfExtension(const std::wstring& extension);
// True when the path names a file, or a link to one. A pipe or a device would hold an engine's
// first read for ever, and a folder is no document: neither is handed to one.
bool IsFileToConvert(const std::wstring& path);
