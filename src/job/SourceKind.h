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
