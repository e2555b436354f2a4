// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/process/TimeLimit.h"

#include <cerrno>
#include <cstdlib>

namespace platform::office {

std::chrono::seconds OfficeTimeLimit() {
    const char* text = std::getenv("PAGECAST_OFFICE_TIMEOUT");
    if (text == nullptr || *text < '0' || *text > '9')
        return kDefaultOfficeTimeLimit;
    char* end = nullptr;
    errno = 0;
    const unsigned long long seconds = std::strtoull(text, &end, 10);
    // Beyond a century is no limit either.
    constexpr unsigned long long kCentury = 100ULL * 365 * 24 * 3600;
    if (*end != '\0')
        return kDefaultOfficeTimeLimit;
    if (errno == ERANGE || seconds > kCentury)
        return std::chrono::seconds(0);
    return std::chrono::seconds(static_cast<long long>(seconds));
}

TimeLimit::TimeLimit(std::chrono::seconds limit, std::function<void()> onExpiry) {
    if (limit <= std::chrono::seconds(0))
        return;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    m_thread = std::thread([this, deadline, onExpiry = std::move(onExpiry)] {
        std::unique_lock lock(m_mutex);
        if (!m_ended.wait_until(lock, deadline, [this] { return m_ending; }))
            onExpiry();
    });
}

TimeLimit::~TimeLimit() {
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_ended.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace platform::office
