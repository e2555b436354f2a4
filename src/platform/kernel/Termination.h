// SPDX-License-Identifier: AGPL-3.0-or-later
// What a process that is told to end (SIGTERM, SIGINT) tidies up first.
//
// Windows ends a console program's work through its control handler; here the two signals are
// caught by one thread of the process, which runs the registered cleanups (LibreOffice ended,
// reserved files and temporary profiles removed) and then lets the signal end the process as
// it would have.
#pragma once

#include <functional>
#include <string>

namespace platform {

// Blocks the two signals in the calling thread and every thread it starts afterwards, and starts
// the thread that takes them. Called first thing in main.
void CatchTerminationSignals();

// The registry of cleanups. A module that links its own copy of the platform is handed the
// program's, so that its cleanups run too.
struct TerminationRegistry {
    void* (*add)(void (*action)(void* context), void* context);
    void (*remove)(void* token);
};
const TerminationRegistry* ProcessTerminationRegistry();
void UseTerminationRegistry(const TerminationRegistry* registry);

// A cleanup that runs if the process is told to end while the object lives; the latest first.
class TerminationCleanup {
public:
    explicit TerminationCleanup(std::function<void()> action);
    ~TerminationCleanup(); // waits for the action if it is running
    TerminationCleanup(const TerminationCleanup&) = delete;
    TerminationCleanup& operator=(const TerminationCleanup&) = delete;

private:
    std::function<void()> m_action;
    const TerminationRegistry* m_registry;
    void* m_token;
};

// A file that is removed if the process is told to end while the object lives; none when empty.
class RemoveOnTermination {
public:
    explicit RemoveOnTermination(const std::wstring& path);

private:
    std::string m_path;
    TerminationCleanup m_cleanup;
};

} // namespace platform
