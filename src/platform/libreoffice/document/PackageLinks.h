// SPDX-License-Identifier: AGPL-3.0-or-later
// Links out of a document, taken out of a private copy before LibreOffice opens it.
#pragma once

#include <string>

namespace platform::office {

// Rewrites the file at the path, a private copy, so that nothing in it leads LibreOffice out of
// it: every XML part of a zip package (Office Open XML, OpenDocument, and packages embedded in
// them) loses the links that RemoveOutwardLinks takes out; other files are left to the walls
// below (see OfficeGuard). False when the document cannot be checked (a package that cannot be
// read, a part that is not well-formed XML, one too large to read): it must not be opened.
bool RemoveOutwardLinksFromDocument(const std::string& path);

} // namespace platform::office
