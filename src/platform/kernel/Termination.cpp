// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/kernel/Termination.h"

#include "platform/kernel/Utf8.h"

#include <csignal>
#include <list>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace platform {
namespace {

// Runs the registered cleanups when SIGTERM or SIGINT arrives, then lets that signal end the
// process. CatchTerminationSignals blocks both signals and starts the thread that waits for them;
// TerminationCleanup objects enter and leave the list through the registry in use, and one mutex
// guards that list. The actions run on the signal thread, not on the one that registered them. An
// action must not add or remove a cleanup, as the mutex is already held and is not recursive.
struct Entry {
    void (*action)(void*);
    void* context;
};

std::mutex g_mutex; // held while cleanups run, so that none is removed under them
std::list<Entry> g_entries;
const TerminationRegistry* g_handedOver = nullptr;

void* Add(void (*action)(void*), void* context) {
    std::lock_guard lock(g_mutex);
    g_entries.push_front({action, context});
    // The entry's address serves as the token; a list never moves its elements, so it holds until
    // the entry is removed.
    return &g_entries.front();
}

void Remove(void* token) {
    std::lock_guard lock(g_mutex);
    g_entries.remove_if([token](const Entry& entry) { return &entry == token; });
}

const TerminationRegistry kOwnRegistry = {Add, Remove};

sigset_t TerminationSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    return signals;
}

[[noreturn]] void TakeSignals() {
    const sigset_t signals = TerminationSignals();
    int signal = 0;
    while (sigwait(&signals, &signal) != 0) {
    }
    {
        std::lock_guard lock(g_mutex);
        for (const Entry& entry : g_entries)
            entry.action(entry.context);
        // Nothing registers or runs any more: the process ends with the lock held.
        ::signal(signal, SIG_DFL);
        // The signal is blocked in this thread, so raising it would only leave it pending.
        // Unblocked and with its default action back, it ends the process as killed by that
        // signal, which is what the parent then sees.
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signal);
        pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
        ::raise(signal);
    }
    ::_exit(128 + signal);
}

} // namespace

void CatchTerminationSignals() {
    const sigset_t signals = TerminationSignals();
    // Must come before the thread starts, as a new thread inherits the mask and sigwait needs the
    // signals blocked.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread(TakeSignals).detach();
}

const TerminationRegistry* ProcessTerminationRegistry() {
    return g_handedOver != nullptr ? g_handedOver : &kOwnRegistry;
}

void UseTerminationRegistry(const TerminationRegistry* registry) {
    g_handedOver = registry;
}

// The registry is kept so that removal goes to the one that issued the token, even if another is
// handed over later. Registration comes last, since the action may run as soon as it is listed.
TerminationCleanup::TerminationCleanup(std::function<void()> action)
    : m_action(std::move(action)), m_registry(ProcessTerminationRegistry()),
      m_token(m_registry->add(
          [](void* self) { static_cast<TerminationCleanup*>(self)->m_action(); }, this)) {}

TerminationCleanup::~TerminationCleanup() {
    m_registry->remove(m_token);
}

// The path is declared before the cleanup, so it is built first and destroyed last: the action
// never sees it gone.
RemoveOnTermination::RemoveOnTermination(const std::wstring& path)
    : m_path(ToUtf8(path)), m_cleanup([this] {
          if (!m_path.empty())
              ::unlink(m_path.c_str());
      }) {}

} // namespace platform
