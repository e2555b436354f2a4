// Work done on a thread of its own while the calling thread waits and serves it.
//
// A locked-down engine runs on a thread that confines itself, since a confinement cannot be
// lifted from a thread again; the program's own callbacks still run on the thread that called,
// which stays free to reach whatever the program needs after the engine is done.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

namespace platform::ghostscript {

class CallerRelay {
public:
    // Runs the work on a new thread and waits for its result, meanwhile running each call that
    // the work hands over with OnCaller.
    int Run(const std::function<int()>& work);
    // From within the work: runs the call on the thread waiting in Run and gives its result.
    // Outside Run, runs it at once.
    int OnCaller(const std::function<int()>& call);

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_running = false;
    bool m_workDone = false;
    const std::function<int()>* m_pending = nullptr;
    bool m_answered = false;
    int m_answer = 0;
};

// The one relay of the process: Ghostscript instances are worked one at a time.
CallerRelay& GhostscriptRelay();

} // namespace platform::ghostscript
