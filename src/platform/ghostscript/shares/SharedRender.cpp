// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/ghostscript/shares/SharedRender.h"

#include "platform/ghostscript/request/DataLimit.h"
#include "platform/ghostscript/request/PageSizeCheck.h"
#include "platform/ghostscript/shares/InstanceReports.h"
#include "platform/ghostscript/shares/MemoryUse.h"
#include "platform/ghostscript/shares/PageShares.h"
#include "platform/ghostscript/shares/PdfPageCount.h"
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
#include <dirent.h>
#include <fcntl.h>
#include <ghostscript/gserrors.h>
#include <optional>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/prctl.h>
#include <sys/resource.h>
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
// The answer where the instances cannot draw the document page by page: it is run as given.
constexpr int kNotPageByPage = 1'000'000;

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
        if (stream == 0 && line.starts_with(kPageCountLine))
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

int NoInput(void*, char*, int) {
    return 0;
}

// A copy of the process, its instance not yet started: it starts Ghostscript on `options`,
// opens the document and counts its pages, then draws the pages it is told, one at a time, each
// picture moved to its page's name as soon as Ghostscript has written it.
[[noreturn]] void RunInstance(void* instance, const GhostscriptEntryPoints& calls,
                              std::vector<std::string> options, const std::string& document,
                              pid_t parent, std::size_t index, const SharePictureNames& names,
                              int reports, int orders, std::optional<unsigned long long> base,
                              unsigned long long share) {
    // Ends with the process that shares the pages out, however that ends.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit(127);
    // Its share of the rendering's memory, before Ghostscript takes any.
    if (base && share > 0)
        LimitData(0, *base, share);
    const ReportChannel channel(reports);
    InstanceOutput output{&channel, {}, 0, 0};
    calls.setStdio(instance, &NoInput, &InstanceStdout, &InstanceStderr, &output);
    std::vector<char*> argv;
    for (std::string& option : options)
        argv.push_back(option.data());
    int code = calls.initWithArgs(instance, static_cast<int>(argv.size()), argv.data());
    int exitCode = 0;
    if (code == 0) {
        const std::string count = PostScriptString(document) +
                                  " (r) file runpdfbegin process_trailer_attrs (" +
                                  std::string(kPageCountLine) +
                                  ") print pdfpagecount =only "
                                  "PDFInfo type /dicttype eq { PDFInfo /Collection known } "
                                  "{ false } ifelse { ( 1) } { ( 0) } ifelse = flush";
        code = calls.runString(instance, count.c_str(), 0, &exitCode);
    }
    output.Flush();
    channel.Send({ReportKind::Opened, output.pages, output.collection, code, 0});
    Order order;
    int written = 0;
    while (code == 0 && ReadWhole(orders, &order, sizeof(order)) && order.kind == OrderKind::Draw) {
        const std::string draw = std::to_string(order.page) + " dup dopdfpages";
        code = calls.runString(instance, draw.c_str(), 0, &exitCode);
        output.Flush();
        // A page Ghostscript could not draw leaves an empty file that the next page writes again.
        bool picture = false;
        struct stat file {};
        const std::string finished = names.Written(index, written + 1);
        if (code == 0 && ::stat(finished.c_str(), &file) == 0 && file.st_size > 0 &&
            ::rename(finished.c_str(), names.Drawn(order.page).c_str()) == 0) {
            picture = true;
            ++written;
        }
        channel.Send({ReportKind::PageDone, order.page, picture ? 1 : 0, code, 0});
        order = {};
    }
    // The instance told to end the document says, as one instance would at its end, what
    // Ghostscript had to repair.
    if (code == 0 && order.kind == OrderKind::End) {
        code = calls.runString(instance, "runpdfend", 0, &exitCode);
        output.Flush();
    }
    const int exited = calls.exit(instance);
    output.Flush();
    if (code == 0 || code == gs_error_Quit)
        code = exited;
    channel.Send({ReportKind::Ended, 0, 0, code, 0});
    ::_exit(0);
}

// A line an instance wrote, on its standard output or error.
struct Said {
    bool isError = false;
    std::string line;
};

// One instance, as the process that shares the pages out sees it.
struct Instance {
    pid_t pid = -1;
    std::optional<unsigned long long> base; // the data it started with
    platform::UniqueFd reports{-1};
    platform::UniqueFd orders{-1};
    std::string received; // a report not yet whole
    bool opened = false;
    int pages = 0;
    bool portfolio = false;
    int openCode = 0;
    std::vector<Said> opening; // said before its first page: the document's opening
    bool openingSaid = false;
    int drawing = 0;                  // the page it draws now, 0 for none
    int lastPage = 0;                 // the page it drew last
    OrderKind told = OrderKind::Draw; // End or Stop once it is told either
    bool ended = false;
    int code = gs_error_Fatal;
};

// What is known of one page of the document.
struct Page {
    std::size_t instance = 0;
    bool assigned = false;
    std::vector<Said> held; // said while it was drawn, before its turn
    bool done = false;
    bool picture = false;
    int code = 0;
};

class SharedRendering {
public:
    SharedRendering(SharePictureNames names, std::string outputFolder,
                    const GhostscriptStdio& stdio, bool memoryHeld)
        : m_names(std::move(names)), m_outputFolder(std::move(outputFolder)), m_stdio(stdio),
          m_memoryHeld(memoryHeld) {}
    SharedRendering(const SharedRendering&) = delete;
    SharedRendering& operator=(const SharedRendering&) = delete;
    ~SharedRendering() { Stop(); }

    // Forks a copy of the process whose `instance`, not yet started, starts on `options` and
    // opens `document`, held to `share` bytes of data more than it starts with (0: to what this
    // process may take); false when it cannot.
    bool Start(void* instance, const GhostscriptEntryPoints& calls,
               std::vector<std::string> options, const std::string& document,
               unsigned long long share) {
        const std::size_t index = m_instances.size();
        for (std::string& option : options) {
            if (option.starts_with(kOutputFile))
                option = std::string(kOutputFile) + m_names.InstancePattern(index);
        }
        platform::Pipe reports;
        platform::Pipe orders;
        if (!reports.valid() || !orders.valid())
            return false;
        Instance& started = m_instances.emplace_back();
        started.reports = reports.TakeRead();
        started.orders = orders.TakeWrite();
        started.base = MappedDataBytes();
        const pid_t parent = ::getpid();
        started.pid = ::fork();
        if (started.pid == 0)
            RunInstance(instance, calls, std::move(options), document, parent, index, m_names,
                        reports.write(), orders.read(), started.base, share);
        if (started.pid < 0) {
            m_instances.pop_back();
            return false;
        }
        return true;
    }

    // Holds the first instance, started before the others were counted, to `share` like them.
    void HoldFirstTo(unsigned long long share) {
        const Instance& first = m_instances.front();
        if (first.pid > 0 && first.base)
            LimitData(first.pid, *first.base, share);
    }

    // Draws every page, each by whichever instance is free, at most `ahead` pages past the one
    // whose turn it is, and relays what the instances say in page order; Ghostscript's code, or
    // kNotPageByPage.
    int Supervise(std::size_t ahead) {
        m_ahead = std::max<std::size_t>(ahead, 1);
        while (!m_result) {
            std::vector<pollfd> fds;
            std::vector<std::size_t> owners;
            for (std::size_t index = 0; index < m_instances.size(); ++index) {
                if (m_instances[index].reports.get() >= 0) {
                    fds.push_back({m_instances[index].reports.get(), POLLIN, 0});
                    owners.push_back(index);
                }
            }
            if (fds.empty()) {
                m_result = gs_error_Fatal;
                break;
            }
            if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
                return gs_error_Fatal;
            for (std::size_t i = 0; i < fds.size() && !m_result; ++i) {
                if (fds[i].revents != 0)
                    Receive(owners[i]);
            }
            if (!m_result)
                Proceed();
        }
        return *m_result;
    }

private:
    void Emit(const Said& said) {
        const auto callback = said.isError ? m_stdio.error : m_stdio.output;
        if (callback != nullptr)
            callback(m_stdio.handle, said.line.data(), static_cast<int>(said.line.size()));
    }

    // What the instance said before its first page. Every instance opens the document, and what
    // the opening brings up (a repaired cross-reference table, say) the first has said already.
    void SayOpening(std::size_t index) {
        Instance& instance = m_instances[index];
        if (instance.openingSaid)
            return;
        instance.openingSaid = true;
        std::vector<Said> before = index > 0 ? m_instances.front().opening : std::vector<Said>{};
        for (const Said& said : instance.opening) {
            const auto same = std::find_if(before.begin(), before.end(), [&](const Said& earlier) {
                return earlier.isError == said.isError && earlier.line == said.line;
            });
            if (same != before.end())
                before.erase(same);
            else
                Emit(said);
        }
    }

    void Receive(std::size_t index) {
        Instance& instance = m_instances[index];
        char buffer[65536];
        const ssize_t got = ::read(instance.reports.get(), buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            return;
        if (got <= 0) {
            Ended(index);
            return;
        }
        instance.received.append(buffer, static_cast<std::size_t>(got));
        std::size_t at = 0;
        while (!m_result && instance.received.size() - at >= sizeof(Report)) {
            Report report;
            std::memcpy(&report, instance.received.data() + at, sizeof(report));
            const std::size_t whole = sizeof(report) + static_cast<std::size_t>(report.length);
            if (instance.received.size() - at < whole)
                break;
            Take(index, report, instance.received.substr(at + sizeof(report), report.length));
            at += whole;
        }
        instance.received.erase(0, at);
    }

    void Take(std::size_t index, const Report& report, std::string text) {
        Instance& instance = m_instances[index];
        switch (report.kind) {
        case ReportKind::Said:
            Hear(index, {report.value != 0, std::move(text)});
            break;
        case ReportKind::Opened:
            instance.opened = true;
            instance.pages = report.page;
            instance.portfolio = report.value != 0;
            instance.openCode = report.code;
            if (index == 0)
                FirstOpened();
            break;
        case ReportKind::PageDone: {
            Page& page = m_pages[static_cast<std::size_t>(report.page)];
            page.done = true;
            page.picture = report.value != 0;
            page.code = report.code;
            instance.drawing = 0;
            instance.lastPage = report.page;
            break;
        }
        case ReportKind::Ended:
            instance.ended = true;
            instance.code = report.code;
            break;
        }
    }

    // A line the instance said: it belongs to the page it draws, or to the opening.
    // An instance told to stop has nothing more to say of the document; the one that ends it
    // speaks last, after every page.
    void Hear(std::size_t index, Said said) {
        Instance& instance = m_instances[index];
        if (instance.told == OrderKind::Stop)
            return;
        if (instance.told == OrderKind::End) {
            Emit(said);
            return;
        }
        const int page = instance.drawing > 0 ? instance.drawing : instance.lastPage;
        if (page == 0) {
            instance.opening.push_back(std::move(said));
        } else if (static_cast<std::size_t>(page) <= m_due) {
            SayOpening(index);
            Emit(said);
        } else {
            m_pages[static_cast<std::size_t>(page)].held.push_back(std::move(said));
        }
    }

    // The first instance has the document open: the pages it counts are the document's.
    void FirstOpened() {
        const Instance& first = m_instances.front();
        if (first.openCode != 0 || first.pages < 1 || first.portfolio) {
            m_result = kNotPageByPage;
            return;
        }
        m_pages.assign(static_cast<std::size_t>(first.pages) + 1, Page{});
        m_due = 1;
        SayOpening(0);
        const std::string processing =
            "Processing pages 1 through " + std::to_string(first.pages) + ".\n";
        Emit({false, processing});
    }

    // The instance's pipe is closed: it has ended, or crashed.
    void Ended(std::size_t index) {
        Instance& instance = m_instances[index];
        instance.reports.reset(-1);
        int status = 0;
        while (::waitpid(instance.pid, &status, 0) < 0 && errno == EINTR) {
        }
        instance.pid = -1;
        if (!instance.ended && WIFSIGNALED(status))
            platform::Trace("Ghostscript ended by signal %d%s", WTERMSIG(status),
                            m_memoryHeld ? " (refused memory past its share of "
                                           "PAGECAST_RENDER_MEMORY, or crashed)"
                                         : "");
        if (instance.ended)
            return;
        instance.ended = true;
        if (index == 0 && !instance.opened) {
            m_result = gs_error_Fatal;
            return;
        }
        if (instance.drawing > 0) {
            Page& page = m_pages[static_cast<std::size_t>(instance.drawing)];
            page.done = true;
            page.code = gs_error_Fatal;
        }
    }

    bool Tell(Instance& instance, Order order) {
        return WriteAll(instance.orders.get(), reinterpret_cast<const char*>(&order),
                        sizeof(order));
    }

    // Pictures whose turn has come go to their names, pages go to free instances, and once every
    // page is drawn one instance ends the document.
    void Proceed() {
        if (m_pages.empty())
            return;
        const auto pages = m_pages.size() - 1;
        while (m_due <= pages && m_pages[m_due].done) {
            Page& page = m_pages[m_due];
            // Ghostscript numbers its pictures by the pages it has written: after a page without
            // one, or an instance that stopped, no later picture could bear its page's name in
            // one instance, and none is drawn further.
            const bool failed = page.code != 0 && page.code != gs_error_Quit;
            if (!page.picture || failed) {
                m_result = failed ? page.code : 0;
                return;
            }
            // Nothing is ever written through what is at the name: it is removed first.
            const std::string final = m_names.Final(static_cast<int>(m_due));
            ::unlink(final.c_str());
            ::rename(m_names.Drawn(static_cast<int>(m_due)).c_str(), final.c_str());
            if (++m_due <= pages) {
                Page& next = m_pages[m_due];
                if (next.assigned)
                    SayOpening(next.instance);
                for (const Said& said : next.held)
                    Emit(said);
                next.held.clear();
            }
        }
        if (m_due > pages) {
            Finish();
            return;
        }
        for (std::size_t index = 0; index < m_instances.size(); ++index) {
            Instance& instance = m_instances[index];
            if (!instance.opened || instance.ended || instance.told != OrderKind::Draw ||
                instance.drawing > 0)
                continue;
            // Every instance reads the same document alike; one that does not is not used.
            if (instance.openCode != 0 || instance.pages != m_instances.front().pages ||
                instance.portfolio) {
                instance.told = OrderKind::Stop;
                Tell(instance, {OrderKind::Stop, 0});
                continue;
            }
            if (m_next <= pages && m_next < m_due + m_ahead) {
                Page& page = m_pages[m_next];
                page.instance = index;
                page.assigned = true;
                instance.drawing = static_cast<int>(m_next);
                if (!Tell(instance, {OrderKind::Draw, static_cast<int>(m_next)})) {
                    page.done = true;
                    page.code = gs_error_Fatal;
                }
                ++m_next;
            }
        }
    }

    // Every page is in place: the instance that drew the last ends the document, the others stop.
    void Finish() {
        const std::size_t ender = m_pages.back().instance;
        for (std::size_t index = 0; index < m_instances.size(); ++index) {
            Instance& instance = m_instances[index];
            if (instance.told == OrderKind::Draw && !instance.ended) {
                instance.told = index == ender ? OrderKind::End : OrderKind::Stop;
                Tell(instance, {instance.told, 0});
            }
        }
        const Instance& ending = m_instances[ender];
        if (ending.ended && ending.pid < 0)
            m_result = ending.code;
    }

    // Ends every instance still running and removes what they left under names of their own.
    void Stop() {
        for (Instance& instance : m_instances) {
            if (instance.pid > 0)
                ::kill(instance.pid, SIGKILL);
        }
        for (Instance& instance : m_instances) {
            if (instance.pid > 0) {
                while (::waitpid(instance.pid, nullptr, 0) < 0 && errno == EINTR) {
                }
                instance.pid = -1;
            }
        }
        m_instances.clear();
        if (DIR* folder = ::opendir(m_outputFolder.c_str())) {
            const int fd = ::dirfd(folder);
            while (const dirent* entry = ::readdir(folder)) {
                if (IsSharePictureName(entry->d_name))
                    ::unlinkat(fd, entry->d_name, 0);
            }
            ::closedir(folder);
        }
    }

    SharePictureNames m_names;
    std::string m_outputFolder;
    const GhostscriptStdio& m_stdio;
    std::vector<Instance> m_instances;
    std::vector<Page> m_pages; // from 1
    std::size_t m_due = 0;     // the page whose turn it is
    std::size_t m_next = 1;    // the first page not yet given to an instance
    std::size_t m_ahead = 1;
    std::optional<int> m_result;
    bool m_memoryHeld = false;
};

} // namespace

int RenderInShares(void* instance, const GhostscriptEntryPoints& calls,
                   const GhostscriptRequest& request, const GhostscriptStdio& stdio,
                   const RenderLimits& limits, unsigned usableCores, CoreIdleness& idleness,
                   std::optional<unsigned long long> memoryLeft) {
    const unsigned most =
        std::min({usableCores, kMostInstances, InstancesWithinMemory(limits.memory, memoryLeft)});
    const std::vector<std::string>& arguments = request.arguments;
    const std::string& pattern = request.outputPattern;
    const std::string& outputFolder = request.outputFolder;
    const int dpi = request.resolution;
    const std::size_t slash = pattern.rfind('/');
    struct stat file {};
    // Every page is an object of its own: a document that states fewer objects than the fewest
    // pages worth sharing is drawn as given, as a small one always was, without a page count.
    const auto mayHoldPagesWorthSharing = [](const std::string& document, int resolution) {
        const std::optional<long long> objects = StatedObjectCount(document);
        return !objects || *objects > FewestPagesWorthSharing(resolution);
    };
    const bool shareable =
        arguments.size() > 2 && arguments.back()[0] != '-' && dpi > 0 &&
        slash != std::string::npos && !outputFolder.empty() && limits.instances != 1 && most > 1 &&
        ::stat(arguments.back().c_str(), &file) == 0 && MayBeWorthSharing(file.st_size, dpi) &&
        mayHoldPagesWorthSharing(arguments.back(), dpi);
    // As the description runs it: one instance, the document as given.
    const auto runAsGiven = [&] {
        std::vector<std::string> checked = WithPageSizeCheck(request, limits.pagePixels);
        std::vector<char*> argv;
        for (std::string& argument : checked)
            argv.push_back(argument.data());
        const int code = calls.initWithArgs(instance, static_cast<int>(argv.size()), argv.data());
        calls.exit(instance);
        return code;
    };
    if (!shareable)
        return runAsGiven();

    // Each instance starts without the document, which it reads through PostScript: the options
    // as given, but for the end of input, and leave to read the document and to write under other
    // names in the folder of the pictures.
    const std::string document = arguments.back();
    std::vector<std::string> options;
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] != "-dBATCH")
            options.push_back(arguments[i]);
    }
    options.push_back("--permit-file-read=" + document);
    options.push_back("--permit-file-write=" + outputFolder + "/");
    if (limits.pagePixels > 0)
        options.insert(options.end(), {"-c", PageSizeCheckProgram(limits.pagePixels)});

    // An instance that ended early must fail the telling, not end this process.
    ::signal(SIGPIPE, SIG_IGN);
    int code = gs_error_Fatal;
    {
        SharedRendering rendering(
            SharePictureNames(pattern.substr(0, slash), pattern.substr(slash + 1)), outputFolder,
            stdio, limits.memory > 0);
        // The first instance starts at once, and the pages are counted meanwhile on another
        // core: a document that is not shared out waits for nothing. How idle the cores are is
        // seen over the same time, the first instance and the count busy with it.
        idleness.Restart();
        const double before = ProcessorSeconds();
        const auto start = std::chrono::steady_clock::now();
        if (!rendering.Start(instance, calls, options, document, 0))
            return gs_error_Fatal;
        const std::optional<int> pages = CountPdfPages(document, kCountLimit);
        std::size_t count = pages ? InstancesWorthStarting(*pages, dpi, most) : 1;
        if (count > 1 && limits.instances > 1)
            count = std::min<std::size_t>(count, limits.instances);
        if (count > 1 && limits.instances == 0) {
            const std::optional<double> idle = idleness.IdleSince();
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // The first instance keeps a core busy; the count took what it took.
            const double ours = 1 + (ProcessorSeconds() - before) / std::max(seconds, 1e-3);
            count = std::min<std::size_t>(count,
                                          idle ? InstancesForIdleCores(*idle, ours, most) : most);
        }
        if (count > 1) {
            platform::Trace("Ghostscript draws the pages (%d, as the page tree states them) in "
                            "%zu instances at once",
                            *pages, count);
        }
        // The rendering's memory in equal shares, the first instance's too.
        const unsigned long long share = limits.memory / count;
        if (count > 1 && share > 0)
            rendering.HoldFirstTo(share);
        std::size_t started = 1;
        while (started < count && rendering.Start(instance, calls, options, document, share))
            ++started;
        // Pictures drawn ahead of their turn wait in the render folder: two an instance keeps
        // each busy while an earlier page takes longer, and bounds what the folder holds.
        code = rendering.Supervise(2 * started);
    }
    if (code != kNotPageByPage)
        return code;
    platform::Trace("Ghostscript cannot open the document for its pages to be shared out: one "
                    "instance draws it as given");
    return runAsGiven();
}

} // namespace platform::ghostscript
