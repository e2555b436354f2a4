// SPDX-License-Identifier: AGPL-3.0-or-later
// What a file's first bytes say it is, where the import filters would take anything.
#pragma once

#include <string>

namespace platform::office {

// An Office Open XML name (docx, xlsx, pptx in any case): such a file is a zip package, or an
// encrypted one in a compound file. Anything else, an empty file included, is damaged.
bool HasPackageExtension(const std::string& path);
bool StartsAsPackage(const std::string& path);

// Text as the applications open it: Unicode with a byte-order mark, or bytes in some 8-bit or
// multibyte encoding without control characters other than the usual white space. Random bytes
// are not text.
bool LooksLikeText(const std::string& path);

// The import filters that take plain text, which read any bytes at all.
bool IsPlainTextFilter(const std::u16string& filter);

} // namespace platform::office
