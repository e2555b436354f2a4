// SPDX-License-Identifier: AGPL-3.0-or-later
// A time limit on a LibreOffice session: past it, an action ends what still runs. How long it is
// is a setting (OfficeSettings.h).
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace platform::office {

// Runs the action once on a thread of its own when the limit passes before the object ends.
class TimeLimit {
public:
    TimeLimit(std::chrono::seconds limit, std::function<void()> onExpiry);
    ~TimeLimit(); // the action does not run after this
    TimeLimit(const TimeLimit&) = delete;
    TimeLimit& operator=(const TimeLimit&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_ending = false;
    std::thread m_thread;
};

} // namespace platform::office
