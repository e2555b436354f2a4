// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/ghostscript/GhostscriptChild.h"

#include "platform/ghostscript/GhostscriptEnvironment.h"
#include "platform/kernel/InUseMark.h"
#include "platform/kernel/TempPath.h"
#include "platform/kernel/Trace.h"
#include "platform/kernel/Utf8.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <ghostscript/gserrors.h>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace platform::ghostscript {

namespace {

// One pipe, both ends closed with the object.
class Pipe {
public:
    Pipe() {
        if (::pipe2(m_ends, O_CLOEXEC) != 0)
            m_ends[0] = m_ends[1] = -1;
    }
    ~Pipe() {
        CloseRead();
        CloseWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    bool valid() const { return m_ends[0] >= 0; }
    int read() const { return m_ends[0]; }
    int write() const { return m_ends[1]; }
    void CloseRead() { Close(m_ends[0]); }
    void CloseWrite() { Close(m_ends[1]); }

private:
    static void Close(int& fd) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    int m_ends[2] = {-1, -1};
};

// Where scratch folders are made: the user's own temporary folder, ending in a separator; empty
// when it cannot be had.
std::string ScratchParent() {
    wchar_t temp[4096];
    const DWORD length = GetTempPathW(sizeof(temp) / sizeof(temp[0]), temp);
    if (length == 0 || length >= sizeof(temp) / sizeof(temp[0]))
        return {};
    std::string parent = platform::ToUtf8(temp);
    if (parent.back() != '/')
        parent += '/';
    return parent;
}

// A private folder for Ghostscript's scratch files (large pages are banded through them),
// removed with whatever Ghostscript left in it, and marked in use meanwhile, so that the next run
// clears it when this one is killed.
class ScratchFolder {
public:
    ScratchFolder() {
        const std::string parent = ScratchParent();
        if (parent.empty())
            return;
        std::string pattern = parent + "gs-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            return;
        m_path = pattern;
        m_inUse = std::make_unique<platform::InUseMark>(platform::FromUtf8(m_path));
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    std::unique_ptr<platform::InUseMark> m_inUse;
};

// What the child's callbacks write to, and the caller's input callback.
struct ChildEnds {
    int output = -1;
    int error = -1;
    GhostscriptStdio caller;
};

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

int ChildInput(void* handle, char* buffer, int length) {
    const GhostscriptStdio& caller = static_cast<ChildEnds*>(handle)->caller;
    return caller.input != nullptr ? caller.input(caller.handle, buffer, length) : 0;
}

int ChildOutput(void* handle, const char* text, int length) {
    return WriteAll(static_cast<ChildEnds*>(handle)->output, text, static_cast<std::size_t>(length))
               ? length
               : -1;
}

int ChildError(void* handle, const char* text, int length) {
    return WriteAll(static_cast<ChildEnds*>(handle)->error, text, static_cast<std::size_t>(length))
               ? length
               : -1;
}

// Closes every descriptor of the process but the standard three and `keep`: the child holds
// nothing of the program's (locks, LibreOffice's pipes, a display) while it renders.
void CloseAllBut(std::vector<int> keep) {
    keep.push_back(2);
    std::sort(keep.begin(), keep.end());
    unsigned int from = 3;
    for (const int fd : keep) {
        if (fd >= static_cast<int>(from)) {
            if (static_cast<unsigned int>(fd) > from)
                ::close_range(from, static_cast<unsigned int>(fd) - 1, 0);
            from = static_cast<unsigned int>(fd) + 1;
        }
    }
    ::close_range(from, ~0U, 0);
}

[[noreturn]] void
RunChild(const std::function<int(const GhostscriptStdio&, const std::string&)>& work,
         const GhostscriptStdio& stdio, const std::string& scratch, pid_t parent, int output,
         int error, int result, std::vector<int> inherited) {
    // Ends with the program, however the program ends.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit(127);
    inherited.insert(inherited.end(), {output, error, result});
    CloseAllBut(inherited);
    IsolateGhostscriptEnvironment(scratch);
    ChildEnds ends{output, error, stdio};
    const GhostscriptStdio childStdio{&ChildInput, &ChildOutput, &ChildError, &ends};
    const int code = work(childStdio, scratch);
    WriteAll(result, reinterpret_cast<const char*>(&code), sizeof(code));
    ::_exit(0);
}

// Hands what arrives on a pipe to a callback, or without one to the stream Ghostscript would
// have written to; false once the pipe is closed.
bool Relay(int fd, int (*callback)(void*, const char*, int), void* handle, int stream) {
    char buffer[4096];
    const ssize_t got = ::read(fd, buffer, sizeof(buffer));
    if (got < 0)
        return errno == EINTR || errno == EAGAIN;
    if (got == 0)
        return false;
    if (callback != nullptr)
        callback(handle, buffer, static_cast<int>(got));
    else
        WriteAll(stream, buffer, static_cast<std::size_t>(got));
    return true;
}

// Relays the child's output until it closes both pipes; false when the limit passed first.
bool RelayUntilDone(Pipe& output, Pipe& error, const GhostscriptStdio& stdio,
                    std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool outputOpen = true;
    bool errorOpen = true;
    while (outputOpen || errorOpen) {
        int wait = -1;
        if (limit > std::chrono::seconds(0)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            wait = static_cast<int>(std::min<long long>(left.count() + 1, 60'000));
        }
        pollfd fds[2] = {{outputOpen ? output.read() : -1, POLLIN, 0},
                         {errorOpen ? error.read() : -1, POLLIN, 0}};
        if (::poll(fds, 2, wait) < 0 && errno != EINTR)
            return true;
        if (fds[0].revents != 0)
            outputOpen = Relay(output.read(), stdio.output, stdio.handle, STDOUT_FILENO);
        if (fds[1].revents != 0)
            errorOpen = Relay(error.read(), stdio.error, stdio.handle, STDERR_FILENO);
    }
    return true;
}

} // namespace

int RunGhostscriptInChild(
    const std::function<int(const GhostscriptStdio& childStdio, const std::string& scratch)>& work,
    const GhostscriptStdio& stdio, std::chrono::seconds limit, const std::vector<int>& inherited) {
    ScratchFolder scratch;
    Pipe output;
    Pipe error;
    Pipe result;
    if (scratch.path().empty() || !output.valid() || !error.valid() || !result.valid()) {
        platform::Trace("Ghostscript not run: no private scratch folder or pipes (errno %d)",
                        errno);
        return gs_error_Fatal;
    }
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        platform::Trace("Ghostscript not run: fork failed (errno %d)", errno);
        return gs_error_Fatal;
    }
    if (child == 0)
        RunChild(work, stdio, scratch.path(), parent, output.write(), error.write(), result.write(),
                 inherited);
    output.CloseWrite();
    error.CloseWrite();
    result.CloseWrite();

    const bool finished = RelayUntilDone(output, error, stdio, limit);
    if (!finished) {
        ::kill(child, SIGKILL);
        platform::Trace("Ghostscript stopped: it took longer than PAGECAST_RENDER_TIMEOUT allows "
                        "(%lld s)",
                        static_cast<long long>(limit.count()));
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int code = gs_error_Fatal;
    if (finished && ::read(result.read(), &code, sizeof(code)) != sizeof(code)) {
        code = gs_error_Fatal;
        if (WIFSIGNALED(status))
            platform::Trace("Ghostscript ended by signal %d", WTERMSIG(status));
    }
    return code;
}

} // namespace platform::ghostscript
