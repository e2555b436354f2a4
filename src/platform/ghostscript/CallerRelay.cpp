/*
 * Passes calls between a worker and the thread that started it under one mutex: m_pending carries
 * a request to Run's loop, m_answered and m_answer bring the reply back to OnCaller.
 */
#include "platform/ghostscript/CallerRelay.h"

#include <thread>

namespace platform::ghostscript {

int CallerRelay::Run(const std::function<int()>& work) {
    {
        std::lock_guard lock(m_mutex);
        m_running = true;
        m_workDone = false;
    }
    int result = 0;
    std::thread worker([&] {
        const int code = work();
        std::lock_guard lock(m_mutex);
        result = code;
        m_workDone = true;
        m_changed.notify_all();
    });
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [&] { return m_workDone || m_pending != nullptr; });
            // With no call pending, the wait can only have ended because the work is done.
            if (m_pending == nullptr)
                break;
            const std::function<int()>* call = m_pending;
            m_pending = nullptr;
            lock.unlock();
            const int answer = (*call)();
            lock.lock();
            m_answer = answer;
            m_answered = true;
            m_changed.notify_all();
        }
        m_running = false;
    }
    // The worker's lambda refers to locals here, so it must end before they go.
    worker.join();
    return result;
}

int CallerRelay::OnCaller(const std::function<int()>& call) {
    std::unique_lock lock(m_mutex);
    if (!m_running) {
        lock.unlock();
        return call();
    }
    // Only the address is stored; it stays valid because this function blocks until the answer
    // arrives.
    m_pending = &call;
    m_answered = false;
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return m_answered; });
    m_answered = false;
    return m_answer;
}

CallerRelay& GhostscriptRelay() {
    static CallerRelay relay;
    return relay;
}

} // namespace platform::ghostscript
