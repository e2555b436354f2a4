// SPDX-License-Identifier: AGPL-3.0-or-later
// A time limit on a LibreOffice session: past it, an action ends what still runs.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace platform::office {

// The limit on an office application object's whole life, from PAGECAST_OFFICE_TIMEOUT in
// seconds; 0 there means none (a zero duration here). Unset or unreadable: the default.
std::chrono::seconds OfficeTimeLimit();
inline constexpr std::chrono::seconds kDefaultOfficeTimeLimit{1800};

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
