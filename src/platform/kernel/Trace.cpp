#include "platform/kernel/Trace.h"

#include "platform/kernel/Utf8.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// The whole line in one write, so that lines of threads or processes sharing the stream never
// interleave.
void WriteLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    const std::string line = "pagecast: " + text + "\n";
    std::fflush(stderr);
    std::size_t written = 0;
    while (written < line.size()) {
        const ssize_t n = ::write(STDERR_FILENO, line.data() + written, line.size() - written);
        if (n <= 0)
            return;
        written += static_cast<std::size_t>(n);
    }
}

} // namespace

namespace platform {

bool TraceEnabled() {
    static const bool enabled = [] {
        const char* value = std::getenv("PAGECAST_TRACE");
        return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
    }();
    return enabled;
}

void Trace(const char* format, ...) {
    if (!TraceEnabled())
        return;
    va_list arguments;
    va_start(arguments, format);
    va_list measuring;
    va_copy(measuring, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    va_end(arguments);
    WriteLine(std::move(text));
}

} // namespace platform

void OutputDebugStringW(LPCWSTR lpOutputString) {
    if (lpOutputString != nullptr && platform::TraceEnabled())
        WriteLine(platform::ToUtf8(lpOutputString));
}
