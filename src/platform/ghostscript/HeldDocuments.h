// SPDX-License-Identifier: AGPL-3.0-or-later
// The documents of one Ghostscript run, held open from before its child starts. The child reads
// each through its held descriptor (/proc/self/fd/N), so that what it renders, and what its
// confinement lets it read, is the file the run was given: another run that renames its own PDF
// of the same name over it in the same folder changes neither, as Windows keeps a file that a
// program has open from being replaced.
#pragma once

#include "platform/ghostscript/request/GhostscriptRequest.h"
#include "platform/kernel/UniqueFd.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ghostscript {

class HeldDocuments {
public:
    // Holds each document of the request and names it there by its descriptor; one that
    // cannot be opened stays named as it was, and Ghostscript fails on it as it would have.
    explicit HeldDocuments(GhostscriptRequest& request);
    HeldDocuments(const HeldDocuments&) = delete;
    HeldDocuments& operator=(const HeldDocuments&) = delete;

    // The descriptors the child must keep open.
    std::vector<int> descriptors() const;

    // Whether every document was held and Ghostscript reads each as a PDF (PdfHeader.h): what
    // is checked is the very file the child reads.
    bool AllStartAsPdf() const;

private:
    std::vector<std::unique_ptr<platform::UniqueFd>> m_held;
    bool m_allHeld = true;
};

// Whether an argument names a document through a held descriptor.
bool IsHeldDocumentName(std::string_view argument);

} // namespace platform::ghostscript
