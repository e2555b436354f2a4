// SPDX-License-Identifier: AGPL-3.0-or-later
// A Ghostscript instance told to render PDFs alone. Ghostscript runs whatever PostScript program
// it is given as a document, which may set its own page size and page procedures past the checks
// put before it; a program that renders PDFs says so, and a file that Ghostscript would not read
// as a PDF is then refused before Ghostscript starts. Instances not told so run what they are
// given, as Ghostscript does.
#pragma once

namespace platform::ghostscript {

// From now on, gsapi_init_with_args of `instance` fails (a syntaxerror, as Ghostscript's own PDF
// reader fails on a file that is none) where a document it is given does not start as a PDF
// (request/PdfHeader.h). Forgotten when the instance is deleted.
void AcceptOnlyPdf(void* instance);

// Whether `instance` was told so.
bool AcceptsOnlyPdf(void* instance);

// The instance is deleted: an instance made later at its address is told nothing.
void ForgetAcceptOnlyPdf(void* instance);

} // namespace platform::ghostscript
