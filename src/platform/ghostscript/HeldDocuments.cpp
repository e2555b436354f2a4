// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/ghostscript/HeldDocuments.h"

#include <fcntl.h>

namespace platform::ghostscript {
namespace {

constexpr const char* kHeldPrefix = "/proc/self/fd/";

} // namespace

HeldDocuments::HeldDocuments(int argc, char** argv) {
    for (int i = 0; i < argc; ++i) {
        std::string argument = argv[i] != nullptr ? argv[i] : "";
        // Argument 0 is the program's name, never a document, so it is copied unopened.
        if (i > 0 && !argument.empty() && argument[0] != '-') {
            auto held = std::make_unique<platform::UniqueFd>(
                ::open(argument.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
            if (held->get() >= 0) {
                // Descriptor 7 becomes "/proc/self/fd/7"; a forked child has the same number, so
                // the name holds there too.
                argument = kHeldPrefix + std::to_string(held->get());
                m_held.push_back(std::move(held));
            }
        }
        m_arguments.push_back(std::move(argument));
    }
    // Taken only once m_arguments is complete: a growing vector moves its strings, which would
    // leave earlier pointers dangling.
    for (std::string& argument : m_arguments)
        m_argv.push_back(argument.data());
    m_argv.push_back(nullptr);
}

std::vector<int> HeldDocuments::descriptors() const {
    std::vector<int> fds;
    // The numbers stay owned by m_held and are valid only while this object lives.
    for (const auto& held : m_held)
        fds.push_back(held->get());
    return fds;
}

bool IsHeldDocumentName(std::string_view argument) {
    return argument.starts_with(kHeldPrefix);
}

} // namespace platform::ghostscript
