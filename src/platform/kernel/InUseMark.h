// SPDX-License-Identifier: AGPL-3.0-or-later
// What a run keeps in a shared temporary folder is marked as in use, so that what killed runs
// left there can be told from what live runs use, and cleared.
#pragma once

#include "platform/kernel/Termination.h"

#include <memory>
#include <string>

namespace platform {

// Marks a file or folder as in use by this run while the object lives: a lock file beside it,
// "NAME.lock", locked by this process, which lets go of it however it ends. A process told to end
// removes the mark when what it marks is gone already, and leaves it for the next run to clear
// what it marks otherwise. An empty path marks nothing; so does a folder where the mark cannot be
// made, and nothing fails.
class InUseMark {
public:
    explicit InUseMark(const std::wstring& path);
    ~InUseMark(); // removes the mark, not what it marks
    InUseMark(const InUseMark&) = delete;
    InUseMark& operator=(const InUseMark&) = delete;

private:
    std::string m_marked;
    std::string m_mark;
    int m_lock = -1;
    std::unique_ptr<TerminationCleanup> m_onTermination;
};

// Clears what killed runs left in the folder: every mark of the user's that no process holds
// goes, with what it marked and whatever was being written under that name ("NAME.*"). What a
// finished run kept on purpose carries no mark and stays.
void ClearDeadRunsIn(const std::wstring& folder);

} // namespace platform
