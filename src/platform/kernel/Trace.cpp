// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/kernel/Trace.h"

#include "platform/kernel/Utf8.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// Sends diagnostic text to standard error as prefixed lines. Trace formats its arguments and
// OutputDebugStringW converts wide text, both only when tracing is enabled; they meet here, where
// trailing line breaks are dropped because WriteTraceLine adds its own.
void WriteLine(const std::string& text) {
    std::size_t length = text.size();
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r'))
        --length;
    // The line is written to the descriptor directly, so whatever stdio still holds for the stream
    // must go out first to keep the order.
    std::fflush(stderr);
    platform::WriteTraceLine(text.data(), length);
}

} // namespace

namespace platform {

bool TraceEnabled() {
    // Set on the first call and kept, so a later change to the environment has no effect.
    static const bool enabled = [] {
        const char* value = std::getenv("PAGECAST_TRACE");
        return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
    }();
    return enabled;
}

void WriteTraceLine(const char* text, std::size_t length) {
    const char prefix[] = "pagecast: ";
    iovec parts[] = {{const_cast<char*>(prefix), sizeof(prefix) - 1},
                     {const_cast<char*>(text), length},
                     {const_cast<char*>("\n"), 1}};
    iovec* next = parts;
    int left = 3;
    while (left > 0) {
        ssize_t written = ::writev(STDERR_FILENO, next, left);
        if (written <= 0)
            return;
        // A short write goes on where it stopped; lines of a few hundred bytes never split.
        while (left > 0 && static_cast<std::size_t>(written) >= next->iov_len) {
            // Skips the parts written whole. With a text of 5 bytes and 12 written, the 10 of the
            // prefix are taken off and 2 remain, so the text goes on at its third byte with 3
            // left.
            written -= static_cast<ssize_t>(next->iov_len);
            ++next;
            --left;
        }
        if (left > 0) {
            next->iov_base = static_cast<char*>(next->iov_base) + written;
            next->iov_len -= static_cast<std::size_t>(written);
        }
    }
}

void Trace(const char* format, ...) {
    if (!TraceEnabled())
        return;
    va_list arguments;
    va_start(arguments, format);
    // The first vsnprintf uses up its argument list, so measuring works on a copy and leaves the
    // original for the real formatting.
    va_list measuring;
    va_copy(measuring, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    // A formatting error gives a negative length, which becomes an empty text and so a line with
    // the prefix alone.
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    va_end(arguments);
    WriteLine(text);
}

} // namespace platform

void OutputDebugStringW(LPCWSTR lpOutputString) {
    if (lpOutputString != nullptr && platform::TraceEnabled())
        WriteLine(platform::ToUtf8(lpOutputString));
}
