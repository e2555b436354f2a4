// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/ghostscript/HeldDocuments.h"

#include "platform/ghostscript/request/PdfHeader.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform::ghostscript {
namespace {

// Opens the request's documents once and rewrites their arguments to descriptor paths, which the
// later PDF check and the child's reads both go through. The object must live until the child has
// inherited the descriptors, since destroying it closes them.
constexpr const char* kHeldPrefix = "/proc/self/fd/";

} // namespace

HeldDocuments::HeldDocuments(GhostscriptRequest& request) {
    for (std::size_t i = 0; i < request.arguments.size(); ++i) {
        if (!request.IsDocument(i))
            continue;
        std::string& argument = request.arguments[i];
        // Close-on-exec keeps the descriptor out of unrelated children, so the one meant to read
        // it must have the flag cleared.
        auto held = std::make_unique<platform::UniqueFd>(
            ::open(argument.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
        if (held->get() >= 0) {
            // Descriptor 7 becomes /proc/self/fd/7, which resolves in whichever process opens it,
            // so the child needs the same number.
            argument = kHeldPrefix + std::to_string(held->get());
            m_held.push_back(std::move(held));
        } else {
            m_allHeld = false;
        }
    }
}

std::vector<int> HeldDocuments::descriptors() const {
    std::vector<int> fds;
    for (const auto& held : m_held)
        fds.push_back(held->get());
    return fds;
}

bool HeldDocuments::AllStartAsPdf() const {
    if (!m_allHeld || m_held.empty())
        return false;
    for (const auto& held : m_held) {
        char head[kPdfHeaderWindow];
        ssize_t got = 0;
        // Reading by position leaves the shared file offset alone; a pipe fails here with nothing
        // consumed.
        do
            got = ::pread(held->get(), head, sizeof(head), 0);
        while (got < 0 && errno == EINTR);
        if (got <= 0 || !StartsAsPdf(std::string_view(head, static_cast<std::size_t>(got))))
            return false;
    }
    return true;
}

bool IsHeldDocumentName(std::string_view argument) {
    return argument.starts_with(kHeldPrefix);
}

} // namespace platform::ghostscript
