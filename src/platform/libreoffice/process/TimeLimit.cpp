// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/process/TimeLimit.h"

namespace platform::office {

// Starts a thread that waits for the deadline or the destructor's flag and runs the action only if
// the flag is still unset; a limit of zero or less starts no thread.
TimeLimit::TimeLimit(std::chrono::seconds limit, std::function<void()> onExpiry) {
    if (limit <= std::chrono::seconds(0))
        return;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    m_thread = std::thread([this, deadline, onExpiry = std::move(onExpiry)] {
        std::unique_lock lock(m_mutex);
        // The mutex is held while the action runs, so the action must not destroy this object.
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
