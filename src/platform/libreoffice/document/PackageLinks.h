// SPDX-License-Identifier: AGPL-3.0-or-later
// Links out of a document, taken out of a private copy before LibreOffice opens it.
#pragma once

#include <chrono>
#include <string>

namespace platform::office {

// Rewrites the file at the path, a private copy, so that nothing in it leads LibreOffice out of
// it: every XML part of a zip package (Office Open XML, OpenDocument, and packages embedded in
// them) loses the links that RemoveOutwardLinks takes out; any other file loses those of the
// pictures it embeds (InlinePictures). A part that is not well-formed XML is left out of the copy
// (traced), unless it is the document's main part or a list of the package's parts. False when
// the document cannot be checked (a package that cannot be read, a main part that is not
// well-formed, a part that declares what cannot be checked or is beyond the limits below, a
// picture that cannot be cleaned, or a check that outlasts its time): it must not be opened.
//
// The check reads parts as streams and writes rewritten parts to files beside the copy, so its
// memory does not grow with the package. It runs in the parser program (kernel/ParserProgram.h),
// which may map a few hundred megabytes, reaches the copy alone (moved into a folder of its own
// meanwhile) and is killed past the time limit (none when zero).
bool RemoveOutwardLinksFromDocument(const std::string& path, std::chrono::milliseconds timeLimit);

// The same check in the calling process, without limits or walls: what the parser program runs
// once it has confined itself, and what a fuzzer calls, as a crash in a child of its own would
// pass it unseen. Its files go beside the copy.
bool RemoveOutwardLinksHere(const std::string& path);

} // namespace platform::office
