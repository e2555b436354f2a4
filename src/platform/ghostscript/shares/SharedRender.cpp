// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/ghostscript/shares/SharedRender.h"

#include "platform/ghostscript/request/DataLimit.h"
#include "platform/ghostscript/request/PageSizeCheck.h"
#include "platform/ghostscript/shares/InstanceReports.h"
#include "platform/ghostscript/shares/MemoryUse.h"
#include "platform/ghostscript/shares/PageShares.h"
#include "platform/ghostscript/shares/PdfPageCount.h"
#include "platform/ghostscript/shares/RenderSupervisor.h"
#include "platform/ghostscript/shares/SharePictureNames.h"
#include "platform/kernel/Pipe.h"
#include "platform/kernel/Trace.h"
#include "platform/kernel/UniqueFd.h"
#include "platform/kernel/WriteAll.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <ghostscript/gserrors.h>
#include <malloc.h>
#include <optional>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform::ghostscript {
namespace {

constexpr std::string_view kOutputFile = "-sOutputFile=";
constexpr std::string_view kPageCountLine = "PagecastPageCount ";
// A document whose pages are not counted by then is drawn by one instance.
constexpr std::chrono::seconds kCountLimit{10};
constexpr int kHeldAllocation = 256 << 20;
constexpr int kHeapStep = 64 << 20;

// A string in PostScript's notation.
std::string PostScriptString(std::string_view text) {
    std::string quoted = "(";
    for (const char c : text) {
        if (c == '(' || c == ')' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + ")";
}

// Processor time of this process and of the children it has waited for (the page count's).
double ProcessorSeconds() {
    double seconds = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        if (::getrusage(who, &usage) == 0) {
            seconds += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
        }
    }
    return seconds;
}

bool ReadWhole(int fd, void* data, std::size_t size) {
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t got = ::read(fd, bytes, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// The instance's side of its pipe.
class ReportChannel {
public:
    explicit ReportChannel(int fd) : m_fd(fd) {}
    void Send(Report report, std::string_view text = {}) const {
        report.length = static_cast<int>(text.size());
        std::string record(reinterpret_cast<const char*>(&report), sizeof(report));
        record.append(text);
        WriteAll(m_fd, record.data(), record.size());
    }

private:
    int m_fd;
};

// What Ghostscript writes in an instance: whole lines go on as they come, the page count read
// while the document opens is kept.
struct InstanceOutput {
    const ReportChannel* channel = nullptr;
    GhostscriptStdio caller; // asked for input, where Ghostscript asks for any
    bool counting = false;   // the page count line is looked for
    std::string lines[2];
    int pages = 0;
    int collection = 0; // a portfolio, whose embedded files Ghostscript draws instead

    void Take(int stream, const char* text, int length) {
        for (int i = 0; i < length; ++i) {
            lines[stream] += text[i];
            if (text[i] == '\n')
                Line(stream);
        }
    }
    void Line(int stream) {
        std::string& line = lines[stream];
        if (counting && stream == 0 && line.starts_with(kPageCountLine))
            std::sscanf(line.c_str() + kPageCountLine.size(), "%d %d", &pages, &collection);
        else
            channel->Send({ReportKind::Said, 0, stream, 0, 0}, line);
        line.clear();
    }
    void Flush() {
        for (const int stream : {0, 1}) {
            if (!lines[stream].empty())
                Line(stream);
        }
    }
};

int InstanceStdout(void* handle, const char* text, int length) {
    static_cast<InstanceOutput*>(handle)->Take(0, text, length);
    return length;
}

int InstanceStderr(void* handle, const char* text, int length) {
    static_cast<InstanceOutput*>(handle)->Take(1, text, length);
    return length;
}

int InstanceStdin(void* handle, char* buffer, int length) {
    const GhostscriptStdio& caller = static_cast<InstanceOutput*>(handle)->caller;
    return caller.input != nullptr ? caller.input(caller.handle, buffer, length) : 0;
}

// What one instance's process is given.
struct InstanceWork {
    void* instance = nullptr;
    const GhostscriptEntryPoints* calls = nullptr;
    const GhostscriptRequest* request = nullptr;
    unsigned long long pagePixels = 0;
    // Share instances: the options, the document they open through PostScript.
    std::vector<std::string> options;
    std::string document;
    const SharePictureNames* names = nullptr;
    GhostscriptStdio caller;
};

// A share instance: starts Ghostscript on the options, opens the document and counts its pages,
// then draws the pages it is told, one at a time, each picture moved to its page's name as soon
// as Ghostscript has written it.
int DrawPagesTold(const InstanceWork& work, std::vector<std::string> options, std::size_t index,
                  InstanceOutput& output, int orders) {
    const GhostscriptEntryPoints& calls = *work.calls;
    std::vector<char*> argv;
    for (std::string& option : options)
        argv.push_back(option.data());
    output.counting = true;
    int code = calls.initWithArgs(work.instance, static_cast<int>(argv.size()), argv.data());
    int exitCode = 0;
    if (code == 0) {
        const std::string count = PostScriptString(work.document) +
                                  " (r) file runpdfbegin process_trailer_attrs (" +
                                  std::string(kPageCountLine) +
                                  ") print pdfpagecount =only "
                                  "PDFInfo type /dicttype eq { PDFInfo /Collection known } "
                                  "{ false } ifelse { ( 1) } { ( 0) } ifelse = flush";
        code = calls.runString(work.instance, count.c_str(), 0, &exitCode);
    }
    output.Flush();
    output.counting = false;
    output.channel->Send({ReportKind::Opened, output.pages, output.collection, code, 0});
    Order order;
    int written = 0;
    while (code == 0 && ReadWhole(orders, &order, sizeof(order)) && order.kind == OrderKind::Draw) {
        const std::string draw = std::to_string(order.page) + " dup dopdfpages";
        code = calls.runString(work.instance, draw.c_str(), 0, &exitCode);
        output.Flush();
        // A page Ghostscript could not draw leaves an empty file that the next page writes again.
        bool picture = false;
        struct stat file {};
        const std::string finished = work.names->Written(index, written + 1);
        if (code == 0 && ::stat(finished.c_str(), &file) == 0 && file.st_size > 0 &&
            ::rename(finished.c_str(), work.names->Drawn(order.page).c_str()) == 0) {
            picture = true;
            ++written;
        }
        output.channel->Send({ReportKind::PageDone, order.page, picture ? 1 : 0, code, 0});
        order = {};
    }
    // The instance told to end the document says, as one instance would at its end, what
    // Ghostscript had to repair. Every picture is whole and in place by then (each page is a file
    // of its own, closed as it is written), so the process ends without Ghostscript's own exit,
    // which would only free what the process's end frees at once.
    if (code == 0 && order.kind == OrderKind::End) {
        code = calls.runString(work.instance, "runpdfend", 0, &exitCode);
        output.Flush();
        return code == gs_error_Quit ? 0 : code;
    }
    const int exited = calls.exit(work.instance);
    return code == 0 || code == gs_error_Quit ? exited : code;
}

// A whole instance: the document as the request gives it, with the check of a page's pixels.
int DrawWhole(const InstanceWork& work) {
    std::vector<std::string> checked = WithPageSizeCheck(*work.request, work.pagePixels);
    std::vector<char*> argv;
    for (std::string& argument : checked)
        argv.push_back(argument.data());
    const int code =
        work.calls->initWithArgs(work.instance, static_cast<int>(argv.size()), argv.data());
    // Exited here, closing the device, so that the last picture is whole before it is counted.
    work.calls->exit(work.instance);
    return code;
}

// The process of one instance, made by fork: it ends with the process that supervises it,
// however that ends, and holds nothing of it but its two pipes and what `prepare` keeps.
[[noreturn]] void RunInstance(const InstanceWork& work, InstanceRole role,
                              const std::function<void(const std::vector<int>&)>& prepare,
                              pid_t parent, std::size_t index, int reports, int orders,
                              std::optional<unsigned long long> base, unsigned long long share) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit(127);
    if (prepare)
        prepare({reports, orders});
    // Ghostscript allocates and frees its page buffers and band lists page after page; kept in
    // the heap rather than mapped and returned each time, they are not faulted in again, which
    // at 300 DPI saves half the page faults and a tenth of the time.
    ::mallopt(M_MMAP_THRESHOLD, kHeldAllocation);
    ::mallopt(M_TRIM_THRESHOLD, kHeldAllocation);
    ::mallopt(M_TOP_PAD, kHeapStep);
    // Its share of the rendering's memory, before Ghostscript takes any.
    if (base && share > 0)
        LimitData(0, *base, share);
    const ReportChannel channel(reports);
    InstanceOutput output{&channel, work.caller, false, {}, 0, 0};
    work.calls->setStdio(work.instance, &InstanceStdin, &InstanceStdout, &InstanceStderr, &output);
    int code = gs_error_Fatal;
    if (role == InstanceRole::Whole) {
        code = DrawWhole(work);
    } else {
        std::vector<std::string> options = work.options;
        for (std::string& option : options) {
            if (option.starts_with(kOutputFile))
                option = std::string(kOutputFile) + work.names->InstancePattern(index);
        }
        code = DrawPagesTold(work, std::move(options), index, output, orders);
    }
    output.Flush();
    channel.Send({ReportKind::Ended, 0, 0, code, 0});
    ::_exit(0);
}

// The instances of a rendering as processes of their own, each with a pipe for its reports and
// a socket for its orders (a socket, so that telling one that has ended fails and raises no
// SIGPIPE in the program).
class InstanceProcesses final : public InstanceTable {
public:
    InstanceProcesses(InstanceWork work, std::function<void(const std::vector<int>&)> prepare,
                      unsigned long long memory, std::string outputFolder)
        : m_work(std::move(work)), m_prepare(std::move(prepare)), m_memory(memory),
          m_outputFolder(std::move(outputFolder)) {}
    InstanceProcesses(const InstanceProcesses&) = delete;
    InstanceProcesses& operator=(const InstanceProcesses&) = delete;
    ~InstanceProcesses() override {
        for (std::size_t index = 0; index < m_processes.size(); ++index)
            Kill(index);
        // All were told at once, and end side by side; once they are gone nothing more is written.
        for (const pid_t pid : m_ending) {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        // What the share instances left under names of their own.
        if (DIR* folder = ::opendir(m_outputFolder.c_str())) {
            const int fd = ::dirfd(folder);
            while (const dirent* entry = ::readdir(folder)) {
                if (IsSharePictureName(entry->d_name))
                    ::unlinkat(fd, entry->d_name, 0);
            }
            ::closedir(folder);
        }
    }

    // Starts one more share instance, held to `share` bytes of data more than this process has
    // mapped (0: to the whole rendering's memory); false when it cannot.
    bool StartShare(unsigned long long share) {
        return Start(InstanceRole::Share, share > 0 ? share : m_memory);
    }

    // The processor time the instances have taken so far, in seconds, those ended too: the
    // kernel's clock of each one's CPU time, or where it cannot be read, all the time since it
    // started. An instance that waited for a core busy with other work has not taken it.
    double BusySeconds() const {
        double seconds = m_busyOfEnded;
        for (const Process& process : m_processes)
            seconds += ProcessSeconds(process);
        return seconds;
    }

    // Ends every instance past the first `count`, before any is given a page.
    void KeepFirst(std::size_t count) {
        while (m_processes.size() > std::max<std::size_t>(count, 1)) {
            Kill(m_processes.size() - 1);
            m_processes.pop_back();
        }
    }

    std::size_t Count() const override { return m_processes.size(); }
    InstanceRole Role(std::size_t index) const override { return m_processes[index].role; }
    bool StartWhole() override { return Start(InstanceRole::Whole, m_memory); }

    std::vector<InstanceEvent> Wait(Clock::time_point until) override {
        std::vector<pollfd> fds;
        std::vector<std::size_t> owners;
        for (std::size_t index = 0; index < m_processes.size(); ++index) {
            if (m_processes[index].reports.get() >= 0) {
                fds.push_back({m_processes[index].reports.get(), POLLIN, 0});
                owners.push_back(index);
            }
        }
        std::vector<InstanceEvent> events;
        const auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Now()).count() + 1;
        if (::poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(wait, 0))) <= 0)
            return events;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].revents != 0)
                Receive(owners[i], events);
        }
        return events;
    }

    bool Tell(std::size_t index, Order order) override {
        const int fd = m_processes[index].orders.get();
        return fd >= 0 && ::send(fd, &order, sizeof(order), MSG_NOSIGNAL) ==
                              static_cast<ssize_t>(sizeof(order));
    }

    // Killed, and reaped as the table ends: a process's end frees its memory, which takes
    // milliseconds that the others' ends and the rendering's own go on meanwhile.
    void Kill(std::size_t index) override {
        Process& process = m_processes[index];
        if (process.pid > 0) {
            m_busyOfEnded += ProcessSeconds(process);
            ::kill(process.pid, SIGKILL);
            m_ending.push_back(process.pid);
            process.pid = -1;
        }
        process.reports.reset(-1);
        process.orders.reset(-1);
    }

private:
    struct Process {
        InstanceRole role = InstanceRole::Share;
        pid_t pid = -1;
        std::optional<unsigned long long> base; // the data it started with
        platform::UniqueFd reports{-1};
        platform::UniqueFd orders{-1};
        std::string received; // a report not yet whole
        Clock::time_point started = Clock::now();
    };

    static double ProcessSeconds(const Process& process) {
        if (process.pid <= 0)
            return 0;
        clockid_t clock{};
        timespec used{};
        if (::clock_getcpuclockid(process.pid, &clock) == 0 && ::clock_gettime(clock, &used) == 0)
            return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) * 1e-9;
        return std::chrono::duration<double>(Clock::now() - process.started).count();
    }

    bool Start(InstanceRole role, unsigned long long share) {
        const std::size_t index = m_processes.size();
        platform::Pipe reports;
        int orders[2];
        if (!reports.valid() || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, orders) != 0)
            return false;
        platform::UniqueFd ordersHere(orders[0]);
        platform::UniqueFd ordersThere(orders[1]);
        Process started;
        started.role = role;
        started.reports = reports.TakeRead();
        started.orders = std::move(ordersHere);
        started.base = MappedDataBytes();
        const pid_t parent = ::getpid();
        started.pid = ::fork();
        if (started.pid == 0)
            RunInstance(m_work, role, m_prepare, parent, index, reports.write(), ordersThere.get(),
                        started.base, share);
        if (started.pid < 0)
            return false;
        m_processes.push_back(std::move(started));
        return true;
    }

    void Receive(std::size_t index, std::vector<InstanceEvent>& events) {
        Process& process = m_processes[index];
        char buffer[65536];
        const ssize_t got = ::read(process.reports.get(), buffer, sizeof(buffer));
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            return;
        if (got <= 0) {
            int status = 0;
            while (::waitpid(process.pid, &status, 0) < 0 && errno == EINTR) {
            }
            process.pid = -1;
            process.reports.reset(-1);
            process.orders.reset(-1);
            InstanceEvent& ended = events.emplace_back();
            ended.instance = index;
            ended.ended = true;
            ended.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            return;
        }
        process.received.append(buffer, static_cast<std::size_t>(got));
        std::size_t at = 0;
        while (process.received.size() - at >= sizeof(Report)) {
            Report report;
            std::memcpy(&report, process.received.data() + at, sizeof(report));
            const std::size_t whole = sizeof(report) + static_cast<std::size_t>(report.length);
            if (process.received.size() - at < whole)
                break;
            InstanceEvent& event = events.emplace_back();
            event.instance = index;
            event.report = report;
            event.text = process.received.substr(at + sizeof(report),
                                                 static_cast<std::size_t>(report.length));
            at += whole;
        }
        process.received.erase(0, at);
    }

    InstanceWork m_work;
    std::function<void(const std::vector<int>&)> m_prepare;
    unsigned long long m_memory;
    std::string m_outputFolder;
    std::vector<Process> m_processes;
    std::vector<pid_t> m_ending; // killed, not yet reaped
    double m_busyOfEnded = 0;    // the processor time of those killed, until they were
};

} // namespace

int RenderInShares(void* instance, const GhostscriptEntryPoints& calls,
                   const GhostscriptRequest& request, const GhostscriptStdio& stdio,
                   const RenderLimits& limits, const RenderResources& resources) {
    const unsigned most = std::min({resources.usableCores, kMostInstances,
                                    InstancesWithinMemory(limits.memory, resources.memoryLeft)});
    const std::vector<std::string>& arguments = request.arguments;
    const std::string& pattern = request.outputPattern;
    const std::string& outputFolder = request.outputFolder;
    const int dpi = request.resolution;
    const std::size_t slash = pattern.rfind('/');
    struct stat file {};
    // Every page is an object of its own, beside the free list's head, the catalog and the page
    // tree's root: a document that states fewer objects than the fewest pages worth sharing is
    // drawn as given, as a small one always was, without a page count.
    const bool shareable =
        arguments.size() > 2 && arguments.back()[0] != '-' && dpi > 0 &&
        slash != std::string::npos && !outputFolder.empty() && limits.instances != 1 && most > 1 &&
        ::stat(arguments.back().c_str(), &file) == 0 && MayBeWorthSharing(file.st_size, dpi);
    const std::optional<long long> objects =
        shareable ? StatedObjectCount(arguments.back()) : std::nullopt;
    const int mostPages =
        objects ? static_cast<int>(std::clamp<long long>(*objects - 3, 0, INT_MAX)) : INT_MAX;

    InstanceWork work;
    work.instance = instance;
    work.calls = &calls;
    work.request = &request;
    work.pagePixels = limits.pagePixels;
    work.caller = stdio;
    SupervisedRendering rendering;
    rendering.limits = limits;
    rendering.stdio = stdio;
    rendering.outputFolder = outputFolder;
    rendering.volumes = resources.volumes;
    if (slash != std::string::npos)
        rendering.names = SharePictureNames(pattern.substr(0, slash), pattern.substr(slash + 1));
    else
        rendering.names = SharePictureNames(".", pattern);
    work.names = &rendering.names;
    if (shareable) {
        // Each instance starts without the document, which it reads through PostScript: the
        // options as given, but for the end of input, and leave to read the document and to
        // write under other names in the folder of the pictures.
        work.document = arguments.back();
        for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
            if (arguments[i] != "-dBATCH")
                work.options.push_back(arguments[i]);
        }
        work.options.push_back("--permit-file-read=" + work.document);
        work.options.push_back("--permit-file-write=" + outputFolder + "/");
        if (limits.pagePixels > 0)
            work.options.insert(work.options.end(),
                                {"-c", PageSizeCheckProgram(limits.pagePixels)});
    }
    InstanceProcesses instances(work, resources.prepare, limits.memory, outputFolder);
    if (!shareable || mostPages < FewestPagesWorthSharing(dpi)) {
        if (!instances.StartWhole())
            return gs_error_Fatal;
        return SuperviseRendering(instances, rendering);
    }

    // Every instance the document may be worth starts at once, as many as its stated objects
    // could make pages, and the pages are counted meanwhile on another core: each is at work as
    // soon as the first (a Ghostscript start is some 45 ms), a document that is not shared out
    // waits for nothing, and those the pages or the idle cores would not hold are ended before
    // they are given a page.
    std::size_t starting = InstancesWorthStarting(mostPages, dpi, most);
    if (limits.instances > 1)
        starting = std::min<std::size_t>(starting, limits.instances);
    // The rendering's memory in equal shares, the first instance's too. Those kept keep the share
    // they started with: a hard limit, once lowered, is raised only with a privilege.
    const unsigned long long share = limits.memory / starting;
    if (!instances.StartShare(starting > 1 ? share : 0))
        return gs_error_Fatal;
    std::size_t started = 1;
    while (started < starting && instances.StartShare(share))
        ++started;
    // The cores are looked at once every instance is at work: what they do then is either this
    // rendering's own or another's.
    CoreIdleness* idleness = resources.idleness;
    if (idleness != nullptr)
        idleness->Restart();
    const double before = ProcessorSeconds() + instances.BusySeconds();
    const auto start = std::chrono::steady_clock::now();
    const std::optional<int> pages = CountPdfPages(work.document, kCountLimit);
    const std::size_t count = pages ? InstancesWorthStarting(*pages, dpi, most) : 1;
    if (count < started) {
        instances.KeepFirst(count);
        started = instances.Count();
    }
    if (started > 1 && limits.instances == 0) {
        const std::optional<double> idle =
            idleness != nullptr ? idleness->IdleSince() : std::nullopt;
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // What kept cores busy meanwhile was partly this rendering's own: the instances, and the
        // count with this process.
        const double ours =
            (ProcessorSeconds() + instances.BusySeconds() - before) / std::max(seconds, 1e-3);
        const std::size_t held =
            std::min<std::size_t>(started, idle ? InstancesForIdleCores(*idle, ours, most) : most);
        if (held < started) {
            instances.KeepFirst(held);
            started = held;
        }
    }
    if (started > 1) {
        platform::Trace("Ghostscript draws the pages (%d, as the page tree states them) in %zu "
                        "instances at once",
                        *pages, started);
    }
    // Pictures drawn ahead of their turn wait in the render folder: two an instance keeps each
    // busy while an earlier page takes longer, and bounds what the folder holds.
    rendering.ahead = 2 * started;
    return SuperviseRendering(instances, rendering);
}

} // namespace platform::ghostscript
