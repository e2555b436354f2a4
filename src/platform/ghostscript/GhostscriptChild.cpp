// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/ghostscript/GhostscriptChild.h"

#include "platform/ghostscript/GhostscriptEnvironment.h"
#include "platform/ghostscript/request/DataLimit.h"
#include "platform/kernel/DiskReserve.h"
#include "platform/kernel/InUseMark.h"
#include "platform/kernel/Pipe.h"
#include "platform/kernel/TempPath.h"
#include "platform/kernel/Trace.h"
#include "platform/kernel/Utf8.h"
#include "platform/kernel/WriteAll.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <ghostscript/gserrors.h>
#include <malloc.h>
#include <map>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace platform::ghostscript {

namespace {

constexpr int kHeldAllocation = 256 << 20;
constexpr int kHeapStep = 64 << 20;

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
         int error, int result, std::vector<int> inherited, unsigned long long fileBytes,
         unsigned long long memory) {
    // Ends with the program, however the program ends; a group of its own, so that the copies
    // a shared rendering makes are stopped with it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::setpgid(0, 0);
    if (::getppid() != parent)
        ::_exit(127);
    inherited.insert(inherited.end(), {output, error, result});
    CloseAllBut(inherited);
    IsolateGhostscriptEnvironment(scratch);
    // Ghostscript allocates and frees its page buffers and band lists page after page; kept in
    // the heap rather than mapped and returned each time, they are not faulted in again, which
    // at 300 DPI saves half the page faults and a tenth of the time.
    ::mallopt(M_MMAP_THRESHOLD, kHeldAllocation);
    ::mallopt(M_TRIM_THRESHOLD, kHeldAllocation);
    ::mallopt(M_TOP_PAD, kHeapStep);
    // No file it writes, picture or scratch, may pass the run's bytes: a write past them fails
    // (EFBIG, not the signal) and Ghostscript stops with an error.
    if (fileBytes > 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit files{fileBytes, fileBytes};
        ::setrlimit(RLIMIT_FSIZE, &files);
    }
    // The whole rendering's memory, beyond what the copy of the program starts with (its pages
    // shared with the program until written): instances made from here lower it to their share.
    if (memory > 0) {
        if (const auto base = MappedDataBytes())
            LimitData(0, *base, memory);
    }
    PipeEnds ends{output, error, stdio};
    const GhostscriptStdio childStdio = PipeStdio(ends);
    const int code = work(childStdio, scratch);
    WriteAll(result, reinterpret_cast<const char*>(&code), sizeof(code));
    ::_exit(0);
}

// The pictures in the folder Ghostscript renders into, against the limit on the bytes of one
// run, and the file systems it writes to, against their reserve (DiskReserve.h). Each picture is
// measured whenever it is seen: as the next page begins it is finished, and it is seen then,
// before it is taken away; one still being written counts with what it has so far. The folder
// holds a few pictures at any time (those being drawn, and in a shared rendering a bounded number
// drawn ahead), so each look costs the same on the ten-thousandth page.
class WrittenPictures {
public:
    WrittenPictures(std::string folder, unsigned long long limit, const ScratchNames& scratch,
                    std::vector<std::string> volumes)
        : m_folder(std::move(folder)), m_limit(limit), m_scratch(scratch),
          m_volumes(std::move(volumes)) {}

    // Measures the pictures in the folder; false once they take the run past the limit, or a
    // file system written to keeps no more than its reserve, and those still in the folder are
    // removed, so that nothing past the limit is handed on.
    bool Count() {
        if (m_folder.empty())
            return true;
        std::error_code error;
        std::vector<std::filesystem::path> present;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder, error)) {
            std::error_code ignored;
            // A shared rendering's picture is counted under its own name once moved there.
            if (!entry.is_regular_file(ignored) || entry.is_symlink(ignored) ||
                m_scratch(entry.path().filename().string()))
                continue;
            // A running total: each name counts with the size it was last seen at.
            std::uintmax_t& counted = m_sizes[entry.path().filename().string()];
            const std::uintmax_t size = entry.file_size(ignored);
            if (size != static_cast<std::uintmax_t>(-1)) {
                m_total += size - counted;
                counted = size;
            }
            present.push_back(entry.path());
        }
        for (const std::string& volume : m_volumes) {
            if (m_full.empty() && platform::RoomAboveReserve(volume) == 0ULL)
                m_full = volume;
        }
        if ((m_limit == 0 || m_total <= m_limit) && m_full.empty())
            return true;
        for (const auto& path : present)
            std::filesystem::remove(path, error);
        return false;
    }

    // The folder whose file system was left with no more than its reserve; empty while none was.
    const std::string& Full() const { return m_full; }

private:
    std::string m_folder;
    unsigned long long m_limit;
    std::map<std::string, std::uintmax_t> m_sizes;
    unsigned long long m_total = 0;
    const ScratchNames& m_scratch;
    std::vector<std::string> m_volumes;
    std::string m_full;
};

// Why the parent stopped waiting for the child.
enum class Outcome { Finished, RunTimeUp, PageTimeUp, TooManyBytes };

// Relays what the child writes, as it comes, and keeps its limits: the whole run's time, each
// page's time (from one "Page N" that Ghostscript announces to the next), and the bytes of the
// pictures finished so far, counted as each page begins and at the end.
class ChildWatch {
public:
    ChildWatch(const GhostscriptStdio& stdio, const RenderLimits& limits, WrittenPictures& pictures)
        : m_stdio(stdio), m_limits(limits), m_pictures(pictures) {}

    bool OutOfMemory() const { return m_outOfMemory; }

    Outcome RelayUntilDone(const platform::Pipe& output, const platform::Pipe& error) {
        const auto start = std::chrono::steady_clock::now();
        const auto runDeadline = start + m_limits.run;
        m_pageDeadline = start + m_limits.page;
        bool outputOpen = true;
        bool errorOpen = true;
        while (outputOpen || errorOpen) {
            const auto now = std::chrono::steady_clock::now();
            if (m_limits.run.count() > 0 && now >= runDeadline)
                return Outcome::RunTimeUp;
            if (m_limits.page.count() > 0 && now >= m_pageDeadline)
                return Outcome::PageTimeUp;
            auto next = now + std::chrono::minutes(1);
            if (m_limits.run.count() > 0)
                next = std::min(next, runDeadline);
            if (m_limits.page.count() > 0)
                next = std::min(next, m_pageDeadline);
            const auto wait =
                std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1;
            pollfd fds[2] = {{outputOpen ? output.read() : -1, POLLIN, 0},
                             {errorOpen ? error.read() : -1, POLLIN, 0}};
            if (::poll(fds, 2, static_cast<int>(wait)) < 0 && errno != EINTR)
                break;
            if (fds[0].revents != 0 && !(outputOpen = RelayOutput(output.read())))
                FlushOutput();
            if (m_overBytes)
                return Outcome::TooManyBytes;
            if (fds[1].revents != 0)
                errorOpen = Relay(error.read(), m_stdio.error, STDERR_FILENO);
        }
        FlushOutput();
        return m_pictures.Count() ? Outcome::Finished : Outcome::TooManyBytes;
    }

private:
    // Hands what arrives on a pipe to a callback, or without one to the stream Ghostscript would
    // have written to; false once the pipe is closed.
    bool Relay(int fd, int (*callback)(void*, const char*, int), int stream) {
        char buffer[4096];
        const ssize_t got = ::read(fd, buffer, sizeof(buffer));
        if (got < 0)
            return errno == EINTR || errno == EAGAIN;
        if (got == 0)
            return false;
        Notice(std::string_view(buffer, static_cast<std::size_t>(got)));
        Hand(callback, stream, buffer, static_cast<std::size_t>(got));
        return true;
    }

    // Whether Ghostscript said that an allocation was refused: its VMerror, or the system's
    // error it reports with one.
    void Notice(std::string_view text) {
        for (const std::string_view sign : {"VMerror", "Cannot allocate memory"})
            m_outOfMemory = m_outOfMemory || text.find(sign) != std::string_view::npos;
    }

    void Hand(int (*callback)(void*, const char*, int), int stream, const char* text,
              std::size_t length) {
        if (callback != nullptr)
            callback(m_stdio.handle, text, static_cast<int>(length));
        else
            WriteAll(stream, text, length);
    }

    // Standard output goes on line by line, so that a page's announcement is seen, and the
    // pictures before it counted, before anyone acts on it.
    bool RelayOutput(int fd) {
        char buffer[4096];
        const ssize_t got = ::read(fd, buffer, sizeof(buffer));
        if (got < 0)
            return errno == EINTR || errno == EAGAIN;
        if (got == 0)
            return false;
        for (ssize_t i = 0; i < got && !m_overBytes; ++i) {
            m_line += buffer[i];
            if (buffer[i] != '\n')
                continue;
            if (m_line.starts_with("Page ")) {
                m_pageDeadline = std::chrono::steady_clock::now() + m_limits.page;
                m_overBytes = !m_pictures.Count();
                if (m_overBytes)
                    break;
            }
            FlushOutput();
        }
        return true;
    }

    void FlushOutput() {
        Notice(m_line);
        if (!m_line.empty() && !m_overBytes)
            Hand(m_stdio.output, STDOUT_FILENO, m_line.data(), m_line.size());
        m_line.clear();
    }

    const GhostscriptStdio& m_stdio;
    const RenderLimits& m_limits;
    WrittenPictures& m_pictures;
    std::string m_line;
    std::chrono::steady_clock::time_point m_pageDeadline;
    bool m_overBytes = false;
    bool m_outOfMemory = false;
};

const char* Reason(Outcome outcome) {
    switch (outcome) {
    case Outcome::RunTimeUp:
        return "it took longer than PAGECAST_RENDER_TIMEOUT allows";
    case Outcome::PageTimeUp:
        return "a page took longer than PAGECAST_RENDER_PAGE_TIMEOUT allows";
    case Outcome::TooManyBytes:
        return "its pictures took more than PAGECAST_RENDER_MEGABYTES allows";
    case Outcome::Finished:
        break;
    }
    return "";
}

} // namespace

int RunGhostscriptInChild(
    const std::function<int(const GhostscriptStdio& childStdio, const std::string& scratch)>& work,
    const GhostscriptStdio& stdio, const RenderLimits& limits, const std::string& outputFolder,
    const std::vector<int>& inherited, const ScratchNames& scratchNames) {
    ScratchFolder scratch;
    platform::Pipe output;
    platform::Pipe error;
    platform::Pipe result;
    if (scratch.path().empty() || !output.valid() || !error.valid() || !result.valid()) {
        platform::Trace("Ghostscript not run: no private scratch folder or pipes (errno %d)",
                        errno);
        return gs_error_Fatal;
    }
    // No file Ghostscript writes may take the pictures' or the scratch files' file system into its
    // reserve either: a full disk fails the other programs that write there.
    const std::vector<std::string> volumes = {outputFolder, scratch.path()};
    unsigned long long fileBytes = limits.runBytes;
    for (const std::string& volume : volumes) {
        const std::optional<unsigned long long> room = platform::RoomAboveReserve(volume);
        if (room == 0ULL) {
            platform::Trace("Ghostscript not run: the file system of %s keeps no more than its "
                            "reserve free",
                            volume.c_str());
            return gs_error_limitcheck;
        }
        if (room && (fileBytes == 0 || *room < fileBytes))
            fileBytes = *room;
    }
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        platform::Trace("Ghostscript not run: fork failed (errno %d)", errno);
        return gs_error_Fatal;
    }
    if (child == 0)
        RunChild(work, stdio, scratch.path(), parent, output.write(), error.write(), result.write(),
                 inherited, fileBytes, limits.memory);
    output.CloseWrite();
    error.CloseWrite();
    result.CloseWrite();

    WrittenPictures pictures(outputFolder, limits.runBytes, scratchNames, volumes);
    ChildWatch watch(stdio, limits, pictures);
    const Outcome outcome = watch.RelayUntilDone(output, error);
    const bool finished = outcome == Outcome::Finished;
    if (!finished) {
        ::kill(-child, SIGKILL);
        ::kill(child, SIGKILL);
        if (!pictures.Full().empty())
            platform::Trace("Ghostscript stopped: the file system of %s would keep less than its "
                            "reserve free",
                            pictures.Full().c_str());
        else
            platform::Trace("Ghostscript stopped: %s", Reason(outcome));
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // What the work left under names of its own when it was stopped.
    std::error_code ignored;
    if (!outputFolder.empty()) {
        for (const auto& entry : std::filesystem::directory_iterator(outputFolder, ignored)) {
            if (scratchNames(entry.path().filename().string()))
                std::filesystem::remove(entry.path(), ignored);
        }
    }
    int code = outcome == Outcome::TooManyBytes ? gs_error_limitcheck : gs_error_Fatal;
    if (finished && ::read(result.read(), &code, sizeof(code)) != sizeof(code)) {
        code = gs_error_Fatal;
        if (WIFSIGNALED(status))
            platform::Trace("Ghostscript ended by signal %d%s", WTERMSIG(status),
                            limits.memory > 0 ? " (refused memory past PAGECAST_RENDER_MEMORY, "
                                                "or crashed)"
                                              : "");
    }
    // Ghostscript reports the allocation it was refused, and goes on to fail the run.
    if (code != 0 && code != gs_error_Quit && limits.memory > 0 && watch.OutOfMemory())
        platform::Trace("Ghostscript stopped: it needed more memory than PAGECAST_RENDER_MEMORY "
                        "allows (%llu MB for the whole rendering)",
                        limits.memory >> 20);
    return code;
}

} // namespace platform::ghostscript
