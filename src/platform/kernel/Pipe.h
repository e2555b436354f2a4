// SPDX-License-Identifier: AGPL-3.0-or-later
// One pipe, each end owned: closed with the object, on its own, or handed on.
#pragma once

#include "platform/kernel/UniqueFd.h"

#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace platform {

class Pipe {
public:
    // Both ends close on exec; on failure neither is open (valid() is false).
    Pipe() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) == 0) {
            m_read.reset(ends[0]);
            m_write.reset(ends[1]);
        }
    }

    bool valid() const { return m_read.get() >= 0; }
    int read() const { return m_read.get(); }
    int write() const { return m_write.get(); }
    void CloseRead() { m_read.reset(-1); }
    void CloseWrite() { m_write.reset(-1); }
    UniqueFd TakeRead() { return std::exchange(m_read, UniqueFd(-1)); }
    UniqueFd TakeWrite() { return std::exchange(m_write, UniqueFd(-1)); }

private:
    UniqueFd m_read{-1};
    UniqueFd m_write{-1};
};

} // namespace platform
