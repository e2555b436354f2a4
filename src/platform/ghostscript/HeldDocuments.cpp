// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/ghostscript/HeldDocuments.h"

#include <fcntl.h>

namespace platform::ghostscript {
namespace {

constexpr const char* kHeldPrefix = "/proc/self/fd/";

} // namespace

HeldDocuments::HeldDocuments(GhostscriptRequest& request) {
    for (std::size_t i = 0; i < request.arguments.size(); ++i) {
        if (!request.IsDocument(i))
            continue;
        std::string& argument = request.arguments[i];
        auto held = std::make_unique<platform::UniqueFd>(
            ::open(argument.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
        if (held->get() >= 0) {
            argument = kHeldPrefix + std::to_string(held->get());
            m_held.push_back(std::move(held));
        }
    }
}

std::vector<int> HeldDocuments::descriptors() const {
    std::vector<int> fds;
    for (const auto& held : m_held)
        fds.push_back(held->get());
    return fds;
}

bool IsHeldDocumentName(std::string_view argument) {
    return argument.starts_with(kHeldPrefix);
}

} // namespace platform::ghostscript
