// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/ghostscript/SharedRender.h"

#include "platform/ghostscript/PageShares.h"
#include "platform/ghostscript/PageSizeCheck.h"
#include "platform/ghostscript/PdfPageCount.h"
#include "platform/kernel/Trace.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <ghostscript/gserrors.h>
#include <poll.h>
#include <string_view>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace platform::ghostscript {
namespace {

constexpr std::string_view kOutputFile = "-sOutputFile=";
constexpr std::string_view kSharePrefix = ".share-";
constexpr std::string_view kPageCountLine = "PagecastPageCount ";
// A document whose pages are not counted by then is drawn by one instance.
constexpr std::chrono::seconds kCountLimit{10};
// A copy's answer where Ghostscript counts other pages than the shares were made of: no
// Ghostscript code, and nothing drawn.
constexpr int kSharesDoNotFit = 1'000'000;

void Say(const GhostscriptStdio& stdio, const std::string& text) {
    if (stdio.output != nullptr)
        stdio.output(stdio.handle, text.data(), static_cast<int>(text.size()));
}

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

// What Ghostscript writes while the page count is read: the count is kept, the rest goes on.
struct CountReader {
    GhostscriptStdio stdio;
    std::string line;
    int pages = 0;
    int collection = 0; // a portfolio, whose embedded files Ghostscript draws instead
};

int ReadCountOutput(void* handle, const char* text, int length) {
    auto& reader = *static_cast<CountReader*>(handle);
    for (int i = 0; i < length; ++i) {
        reader.line += text[i];
        if (text[i] != '\n')
            continue;
        if (reader.line.starts_with(kPageCountLine))
            std::sscanf(reader.line.c_str() + kPageCountLine.size(), "%d %d", &reader.pages,
                        &reader.collection);
        else
            Say(reader.stdio, reader.line);
        reader.line.clear();
    }
    return length;
}

int PassError(void* handle, const char* text, int length) {
    const GhostscriptStdio& stdio = static_cast<CountReader*>(handle)->stdio;
    return stdio.error != nullptr ? stdio.error(stdio.handle, text, length) : length;
}

int NoInput(void*, char*, int) {
    return 0;
}

std::string Format(const std::string& pattern, int number) {
    char name[4096];
    std::snprintf(name, sizeof(name), pattern.c_str(), number);
    return name;
}

// What a copy draws, told once the pages are counted.
struct Order {
    int first = 0; // 0: every page, as running the document would
    int last = 0;
    int pages = 0; // the count the shares were made of
};

// Ghostscript started on `options` without the document, which is then opened through
// PostScript and left open, its page count read into `reader`; Ghostscript's code.
int StartAndCount(void* instance, const InstanceCalls& calls, std::vector<std::string> options,
                  const std::string& document, CountReader& reader) {
    std::vector<char*> argv;
    for (std::string& option : options)
        argv.push_back(option.data());
    calls.setStdio(instance, &NoInput, &ReadCountOutput, &PassError, &reader);
    int code = calls.initWithArgs(instance, static_cast<int>(argv.size()), argv.data());
    if (code == 0) {
        int exitCode = 0;
        const std::string count = PostScriptString(document) +
                                  " (r) file runpdfbegin process_trailer_attrs (" +
                                  std::string(kPageCountLine) +
                                  ") print pdfpagecount =only "
                                  "PDFInfo type /dicttype eq { PDFInfo /Collection known } "
                                  "{ false } ifelse { ( 1) } { ( 0) } ifelse = flush";
        code = calls.runString(instance, count.c_str(), 0, &exitCode);
    }
    calls.setStdio(instance, reader.stdio.input, reader.stdio.output, reader.stdio.error,
                   reader.stdio.handle);
    return code;
}

std::string Processing(int pages) {
    return "Processing pages 1 through " + std::to_string(pages) + ".\n";
}

// Every page of the document the instance has open, as running the document would draw them:
// the same report, the same pages. A document it could not read, or a portfolio, is run as
// given, and fails or draws as it would have.
int DrawEveryPage(void* instance, const InstanceCalls& calls, const std::string& document,
                  const CountReader& reader, int code) {
    int exitCode = 0;
    if (code != 0 || reader.pages < 1 || reader.collection != 0) {
        if (code == 0)
            code = calls.runString(instance, "runpdfend", 0, &exitCode);
        if (code == 0)
            code = calls.runFile(instance, document.c_str(), 0, &exitCode);
        return code;
    }
    Say(reader.stdio, Processing(reader.pages));
    const std::string all = "1 " + std::to_string(reader.pages) + " dopdfpages runpdfend";
    return calls.runString(instance, all.c_str(), 0, &exitCode);
}

// One share of the pages, where Ghostscript counts the pages the shares were made of.
int DrawShare(void* instance, const InstanceCalls& calls, const CountReader& reader, int code,
              const Order& order) {
    if (code != 0 || reader.pages != order.pages || reader.collection != 0)
        return kSharesDoNotFit;
    if (order.first == 1)
        Say(reader.stdio, Processing(reader.pages));
    // The last share ends the document, and with it says what Ghostscript had to repair.
    const std::string program = std::to_string(order.first) + " " + std::to_string(order.last) +
                                " dopdfpages" + (order.last == order.pages ? " runpdfend" : "");
    int exitCode = 0;
    return calls.runString(instance, program.c_str(), 0, &exitCode);
}

// A copy of the process, its instance not yet started: it starts Ghostscript and opens the
// document while the pages are counted, then draws what it is told.
[[noreturn]] void RunCopy(void* instance, const InstanceCalls& calls,
                          const std::vector<std::string>& options, const std::string& document,
                          pid_t parent, PipeEnds ends, int orders, int result) {
    // Ends with the process that shares the pages out, however that ends.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit(127);
    CountReader reader{PipeStdio(ends), {}, 0, 0};
    int code = StartAndCount(instance, calls, options, document, reader);
    Order order;
    if (::read(orders, &order, sizeof(order)) != sizeof(order))
        ::_exit(127);
    code = order.first == 0 ? DrawEveryPage(instance, calls, document, reader, code)
                            : DrawShare(instance, calls, reader, code, order);
    // Closes the device, so that the last picture is whole before the copy ends.
    const int exited = calls.exit(instance);
    if (code == 0 || code == gs_error_Quit)
        code = exited;
    WriteAll(result, reinterpret_cast<const char*>(&code), sizeof(code));
    ::_exit(0);
}

// A line a copy wrote, on its standard output or error.
struct Said {
    bool isOutput = true;
    std::string line;
};

// One copy of the instance and the pages it draws.
struct Copy {
    PageShare pages{1, 1};
    pid_t pid = -1;
    int output = -1;
    int error = -1;
    int result = -1;
    int orders = -1;
    std::string outputLine;
    std::string errorLine;
    bool begun = false;        // its first page announced
    std::vector<Said> opening; // what it said before: the document's opening, which every copy
                               // reads, said once
    bool openingSaid = false;
    std::vector<Said> held; // page order: said once the copies before it are done
    int finished = 0;       // pictures finished and counted so far
    int moved = 0;          // pictures moved to their names so far
    bool done = false;
    int code = gs_error_Fatal;
    std::chrono::steady_clock::time_point pageStart;
};

class SharedRendering {
public:
    // `folder` as the output file pattern has it, with "%" doubled.
    SharedRendering(std::string folder, std::string filePattern, const GhostscriptStdio& stdio,
                    const RenderLimits& limits)
        : m_folder(std::move(folder)), m_filePattern(std::move(filePattern)), m_stdio(stdio),
          m_limits(limits) {}
    SharedRendering(const SharedRendering&) = delete;
    SharedRendering& operator=(const SharedRendering&) = delete;
    ~SharedRendering() { Stop(); }

    // Forks a copy of the process whose `instance`, not yet started, starts on `options` and
    // opens `document`; false when it cannot.
    bool Start(void* instance, const InstanceCalls& calls, std::vector<std::string> options,
               const std::string& document) {
        const std::size_t index = m_copies.size();
        for (std::string& option : options) {
            if (option.starts_with(kOutputFile))
                option = std::string(kOutputFile) + SharePattern(index);
        }
        int output[2];
        int error[2];
        int result[2];
        int orders[2];
        if (::pipe2(output, O_CLOEXEC) != 0)
            return false;
        Copy copy;
        copy.output = output[0];
        copy.pageStart = std::chrono::steady_clock::now();
        m_copies.push_back(std::move(copy));
        Copy& started = m_copies.back();
        if (::pipe2(error, O_CLOEXEC) != 0) {
            ::close(output[1]);
            return false;
        }
        started.error = error[0];
        if (::pipe2(result, O_CLOEXEC) != 0) {
            ::close(output[1]);
            ::close(error[1]);
            return false;
        }
        started.result = result[0];
        if (::pipe2(orders, O_CLOEXEC) != 0) {
            ::close(output[1]);
            ::close(error[1]);
            ::close(result[1]);
            return false;
        }
        started.orders = orders[1];
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid == 0)
            RunCopy(instance, calls, options, document, parent, PipeEnds{output[1], error[1], {}},
                    orders[0], result[1]);
        for (const int fd : {output[1], error[1], result[1], orders[0]})
            ::close(fd);
        started.pid = pid;
        if (pid < 0)
            started.done = true;
        return pid > 0;
    }

    // Tells copy `index` what to draw; false when it cannot be told.
    bool Tell(std::size_t index, const Order& order) {
        Copy& copy = m_copies[index];
        if (order.first > 0)
            copy.pages = {order.first, order.last};
        const bool told =
            WriteAll(copy.orders, reinterpret_cast<const char*>(&order), sizeof(order));
        ::close(copy.orders);
        copy.orders = -1;
        return told;
    }

    // Relays the copies' messages in page order until every copy is done; Ghostscript's code,
    // or kSharesDoNotFit.
    int Supervise() {
        while (m_current < m_copies.size()) {
            std::vector<pollfd> fds;
            std::vector<std::pair<std::size_t, bool>> owners; // copy, whether its output
            auto wake = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            for (std::size_t index = 0; index < m_copies.size(); ++index) {
                const Copy& copy = m_copies[index];
                if (copy.done)
                    continue;
                if (m_limits.page.count() > 0)
                    wake = std::min(wake, copy.pageStart + m_limits.page);
                for (const bool isOutput : {true, false}) {
                    const int fd = isOutput ? copy.output : copy.error;
                    if (fd >= 0) {
                        fds.push_back({fd, POLLIN, 0});
                        owners.emplace_back(index, isOutput);
                    }
                }
            }
            const auto now = std::chrono::steady_clock::now();
            const auto wait = std::max<long long>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count() + 1);
            if (::poll(fds.data(), fds.size(), static_cast<int>(wait)) < 0 && errno != EINTR)
                return gs_error_Fatal;
            for (std::size_t i = 0; i < fds.size(); ++i) {
                if (fds[i].revents == 0)
                    continue;
                const auto [index, isOutput] = owners[i];
                if (!Read(index, isOutput))
                    return m_code;
            }
            for (std::size_t index = 0; index < m_copies.size(); ++index) {
                Copy& copy = m_copies[index];
                if (!copy.done && copy.output < 0 && copy.error < 0 && !Finish(index))
                    return m_code;
                if (!copy.done && m_limits.page.count() > 0 &&
                    std::chrono::steady_clock::now() >= copy.pageStart + m_limits.page) {
                    platform::Trace("Ghostscript stopped: a page took longer than "
                                    "PAGECAST_RENDER_PAGE_TIMEOUT allows");
                    return gs_error_Fatal;
                }
            }
            while (m_current < m_copies.size() && m_copies[m_current].done) {
                if (++m_current < m_copies.size())
                    Turn(m_current);
            }
        }
        for (const Copy& copy : m_copies) {
            if (copy.code != 0 && copy.code != gs_error_Quit)
                return copy.code;
        }
        return 0;
    }

    // Ends every copy still running and removes what the copies left under their own names.
    void Stop() {
        for (Copy& copy : m_copies) {
            if (copy.pid > 0 && !copy.done)
                ::kill(copy.pid, SIGKILL);
        }
        for (Copy& copy : m_copies) {
            if (copy.pid > 0 && !copy.done) {
                while (::waitpid(copy.pid, nullptr, 0) < 0 && errno == EINTR) {
                }
                copy.done = true;
            }
            for (int* fd : {&copy.output, &copy.error, &copy.result, &copy.orders}) {
                if (*fd >= 0)
                    ::close(*fd);
                *fd = -1;
            }
        }
        for (std::size_t index = 0; index < m_copies.size(); ++index) {
            for (int local = 1;; ++local) {
                if (::unlink(ShareName(index, local).c_str()) != 0 && errno == ENOENT &&
                    local > m_copies[index].finished + 1)
                    break;
            }
        }
    }

private:
    std::string SharePattern(std::size_t index) const {
        return m_folder + "/" + std::string(kSharePrefix) + std::to_string(index) + "-" +
               m_filePattern;
    }
    // A name Ghostscript formats from a pattern, with "%%" read as one "%".
    std::string ShareName(std::size_t index, int local) const {
        return Format(SharePattern(index), local);
    }
    std::string PictureName(int page) const { return Format(m_folder + "/" + m_filePattern, page); }

    // Counts the copy's pictures finished up to its local number `through` against the run's
    // bytes; false once past them, the picture that went past removed.
    bool CountThrough(std::size_t index, int through) {
        Copy& copy = m_copies[index];
        for (; copy.finished < through; ++copy.finished) {
            const std::string picture = ShareName(index, copy.finished + 1);
            struct stat status {};
            if (::stat(picture.c_str(), &status) != 0)
                continue; // a page the copy went past without a picture: one instance's gap
            m_bytes += static_cast<unsigned long long>(status.st_size);
            if (m_limits.runBytes > 0 && m_bytes > m_limits.runBytes) {
                ::unlink(picture.c_str());
                platform::Trace("Ghostscript stopped: its pictures took more than "
                                "PAGECAST_RENDER_MEGABYTES allows");
                m_code = gs_error_limitcheck;
                return false;
            }
        }
        return true;
    }

    // Gives the copy's finished pictures their names. Only the copy whose pages are said now
    // does: the pictures of those after it keep their own names until their turn, so that a
    // rendering stopped meanwhile leaves nothing under a picture's name that was not said.
    void Place(std::size_t index) {
        Copy& copy = m_copies[index];
        for (; copy.moved < copy.finished; ++copy.moved) {
            const int local = copy.moved + 1;
            ::rename(ShareName(index, local).c_str(),
                     PictureName(copy.pages.first + local - 1).c_str());
        }
    }

    void Emit(const Said& said) {
        if (said.isOutput)
            Say(m_stdio, said.line);
        else if (m_stdio.error != nullptr)
            m_stdio.error(m_stdio.handle, said.line.data(), static_cast<int>(said.line.size()));
    }

    // What the copy said before its first page. Every copy opens the document, and what the
    // opening brings up (a repaired cross-reference table, say) the first copy has said already.
    void SayOpening(std::size_t index) {
        Copy& copy = m_copies[index];
        if (copy.openingSaid)
            return;
        copy.openingSaid = true;
        std::vector<Said> before = index > 0 ? m_copies.front().opening : std::vector<Said>{};
        for (const Said& said : copy.opening) {
            const auto same = std::find_if(before.begin(), before.end(), [&](const Said& earlier) {
                return earlier.isOutput == said.isOutput && earlier.line == said.line;
            });
            if (same != before.end())
                before.erase(same);
            else
                Emit(said);
        }
    }

    // The copy's pages are said from now on: what it held back goes out.
    void Turn(std::size_t index) {
        Copy& copy = m_copies[index];
        Place(index);
        if (copy.begun || copy.done)
            SayOpening(index);
        for (const Said& said : copy.held)
            Emit(said);
        copy.held.clear();
    }

    bool Read(std::size_t index, bool isOutput) {
        Copy& copy = m_copies[index];
        int& fd = isOutput ? copy.output : copy.error;
        char buffer[4096];
        const ssize_t got = ::read(fd, buffer, sizeof(buffer));
        if (got < 0)
            return true;
        std::string& line = isOutput ? copy.outputLine : copy.errorLine;
        if (got == 0) {
            ::close(fd);
            fd = -1;
            if (!line.empty())
                return Line(index, isOutput, std::exchange(line, {}));
            return true;
        }
        for (ssize_t i = 0; i < got; ++i) {
            line += buffer[i];
            if (buffer[i] == '\n' && !Line(index, isOutput, std::exchange(line, {})))
                return false;
        }
        return true;
    }

    bool Line(std::size_t index, bool isOutput, const std::string& line) {
        Copy& copy = m_copies[index];
        int page = 0;
        char rest = '\0';
        if (isOutput && std::sscanf(line.c_str(), "Page %d%c", &page, &rest) == 2 && rest == '\n') {
            copy.pageStart = std::chrono::steady_clock::now();
            if (!CountThrough(index, page - copy.pages.first))
                return false;
            copy.begun = true;
        }
        if (!copy.begun) {
            copy.opening.push_back({isOutput, line});
            return true;
        }
        if (index == m_current) {
            SayOpening(index);
            Place(index);
            Emit({isOutput, line});
        } else
            copy.held.push_back({isOutput, line});
        return true;
    }

    // The copy has closed its pipes: its code, and its last pictures moved.
    bool Finish(std::size_t index) {
        Copy& copy = m_copies[index];
        int code = gs_error_Fatal;
        if (::read(copy.result, &code, sizeof(code)) != sizeof(code))
            code = gs_error_Fatal;
        int status = 0;
        while (::waitpid(copy.pid, &status, 0) < 0 && errno == EINTR) {
        }
        copy.done = true;
        copy.code = code;
        if (code == kSharesDoNotFit) {
            m_code = code;
            return false;
        }
        if (WIFSIGNALED(status))
            platform::Trace("Ghostscript ended by signal %d", WTERMSIG(status));
        int last = copy.finished;
        while (::access(ShareName(index, last + 1).c_str(), F_OK) == 0)
            ++last;
        if (!CountThrough(index, last))
            return false;
        if (index == m_current) {
            SayOpening(index);
            Place(index);
        }
        return true;
    }

    std::string m_folder;
    std::string m_filePattern;
    const GhostscriptStdio& m_stdio;
    const RenderLimits& m_limits;
    std::vector<Copy> m_copies;
    std::size_t m_current = 0;
    unsigned long long m_bytes = 0;
    int m_code = gs_error_Fatal;
};

} // namespace

bool IsSharePictureName(const std::string& name) {
    return name.starts_with(kSharePrefix);
}

int RenderInShares(void* instance, const InstanceCalls& calls,
                   const std::vector<std::string>& arguments, const std::string& outputFolder,
                   const GhostscriptStdio& stdio, const RenderLimits& limits, unsigned instances) {
    // The document last, one output file pattern, the resolution.
    std::string pattern;
    int dpi = 0;
    for (std::size_t i = 1; i + 1 < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument.starts_with(kOutputFile))
            pattern = argument.substr(kOutputFile.size());
        else if (argument.starts_with("-r"))
            dpi = std::atoi(argument.c_str() + 2);
    }
    const std::size_t slash = pattern.rfind('/');
    struct stat file {};
    // Every page is an object of its own: a document that states fewer objects than the fewest
    // pages worth sharing is drawn as given, as a small one always was, without a page count.
    const auto mayHoldPagesWorthSharing = [](const std::string& document, int resolution) {
        const std::optional<long long> objects = StatedObjectCount(document);
        return !objects || *objects > FewestPagesWorthSharing(resolution);
    };
    const bool shareable = arguments.size() > 2 && arguments.back()[0] != '-' && dpi > 0 &&
                           slash != std::string::npos && !outputFolder.empty() && instances > 1 &&
                           ::stat(arguments.back().c_str(), &file) == 0 &&
                           MayBeWorthSharing(file.st_size, dpi) &&
                           mayHoldPagesWorthSharing(arguments.back(), dpi);
    // As the description runs it: one instance, the document as given.
    const auto runAsGiven = [&] {
        std::vector<std::string> checked = WithPageSizeCheck(arguments, limits.pagePixels);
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

    // A copy that ended early must fail the telling, not end this process.
    ::signal(SIGPIPE, SIG_IGN);
    int code = gs_error_Fatal;
    {
        SharedRendering rendering(pattern.substr(0, slash), pattern.substr(slash + 1), stdio,
                                  limits);
        // The first instance starts at once, and the pages are counted meanwhile on another
        // core: a document that is not shared out waits for nothing.
        if (!rendering.Start(instance, calls, options, document))
            return gs_error_Fatal;
        const std::optional<int> pages = CountPdfPages(document, kCountLimit);
        const std::vector<PageShare> shares =
            pages ? SharePages(*pages, dpi, instances) : std::vector<PageShare>{};
        bool told = true;
        if (shares.size() < 2) {
            told = rendering.Tell(0, Order{});
        } else {
            platform::Trace("Ghostscript draws the %d pages in %zu instances at once", *pages,
                            shares.size());
            for (std::size_t index = 0; told && index < shares.size(); ++index) {
                told = (index == 0 || rendering.Start(instance, calls, options, document)) &&
                       rendering.Tell(index, {shares[index].first, shares[index].last, *pages});
            }
        }
        code = told ? rendering.Supervise() : gs_error_Fatal;
    }
    if (code != kSharesDoNotFit)
        return code;
    platform::Trace("Ghostscript counts other pages than the document states: one instance "
                    "draws them");
    return runAsGiven();
}

} // namespace platform::ghostscript
