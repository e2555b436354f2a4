// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/ghostscript/SharedRender.h"

#include "platform/ghostscript/PageShares.h"
#include "platform/ghostscript/PageSizeCheck.h"
#include "platform/kernel/Trace.h"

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

int PassInput(void* handle, char* buffer, int length) {
    const GhostscriptStdio& stdio = static_cast<CountReader*>(handle)->stdio;
    return stdio.input != nullptr ? stdio.input(stdio.handle, buffer, length) : 0;
}

// A copy's callbacks write straight into its pipes.
struct CopyEnds {
    int output = -1;
    int error = -1;
};

int CopyOutput(void* handle, const char* text, int length) {
    return WriteAll(static_cast<CopyEnds*>(handle)->output, text, static_cast<std::size_t>(length))
               ? length
               : -1;
}

int CopyError(void* handle, const char* text, int length) {
    return WriteAll(static_cast<CopyEnds*>(handle)->error, text, static_cast<std::size_t>(length))
               ? length
               : -1;
}

int NoInput(void*, char*, int) {
    return 0;
}

std::string Format(const std::string& pattern, int number) {
    char name[4096];
    std::snprintf(name, sizeof(name), pattern.c_str(), number);
    return name;
}

// The document as Ghostscript holds it open: a file description that copies made by fork would
// share, and with it the position every read starts from. Each copy reads through a description
// of its own, at the position the file had when the copies were made.
class OpenDocument {
public:
    explicit OpenDocument(const std::string& path) : m_path(path) {
        struct stat document {};
        if (::stat(path.c_str(), &document) != 0)
            return;
        for (int fd = 3; fd < 1024; ++fd) {
            struct stat open {};
            const int flags = ::fcntl(fd, F_GETFL);
            // Ghostscript's own description, not the one the document is held by.
            if (::fstat(fd, &open) == 0 && open.st_dev == document.st_dev &&
                open.st_ino == document.st_ino && flags >= 0 && !IsHeldBy(fd))
                m_fd = fd;
        }
        if (m_fd >= 0)
            m_offset = ::lseek(m_fd, 0, SEEK_CUR);
    }

    bool Found() const { return m_fd >= 0 && m_offset >= 0; }

    // In a copy: the same descriptor number now names a description of the copy's own.
    bool Reopen() const {
        const int fresh = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fresh < 0)
            return false;
        const bool moved =
            ::lseek(fresh, m_offset, SEEK_SET) == m_offset && ::dup2(fresh, m_fd) == m_fd;
        ::close(fresh);
        return moved;
    }

private:
    bool IsHeldBy(int fd) const { return m_path == "/proc/self/fd/" + std::to_string(fd); }

    std::string m_path;
    int m_fd = -1;
    off_t m_offset = -1;
};

// One copy of the instance and the pages it draws.
struct Copy {
    PageShare pages;
    pid_t pid = -1;
    int output = -1;
    int error = -1;
    int result = -1;
    std::string outputLine;
    std::string errorLine;
    std::vector<std::string> held; // page order: said once the copies before it are done
    int finished = 0;              // pictures finished and counted so far
    int moved = 0;                 // pictures moved to their names so far
    bool done = false;
    int code = gs_error_Fatal;
    std::chrono::steady_clock::time_point pageStart;
};

class SharedRendering {
public:
    // `folder` as the output file pattern has it, with "%" doubled.
    SharedRendering(std::string folder, std::string filePattern, const GhostscriptStdio& stdio,
                    const RenderLimits& limits, int drawnBefore)
        : m_folder(std::move(folder)), m_filePattern(std::move(filePattern)), m_stdio(stdio),
          m_limits(limits), m_drawnBefore(drawnBefore) {
        // The pictures drawn before count against the run's bytes too.
        for (int page = 1; page <= drawnBefore; ++page) {
            struct stat status {};
            if (::stat(PictureName(page).c_str(), &status) == 0)
                m_bytes += static_cast<unsigned long long>(status.st_size);
        }
    }
    SharedRendering(const SharedRendering&) = delete;
    SharedRendering& operator=(const SharedRendering&) = delete;
    ~SharedRendering() {
        for (Copy& copy : m_copies) {
            if (copy.pid > 0 && !copy.done)
                ::kill(copy.pid, SIGKILL);
        }
        for (Copy& copy : m_copies) {
            if (copy.pid > 0 && !copy.done)
                ::waitpid(copy.pid, nullptr, 0);
            for (int fd : {copy.output, copy.error, copy.result}) {
                if (fd >= 0)
                    ::close(fd);
            }
        }
        // What a stopped copy left under its own names.
        for (std::size_t index = 0; index < m_copies.size(); ++index) {
            for (int local = 1;; ++local) {
                if (::unlink(ShareName(index, local).c_str()) != 0 && errno == ENOENT &&
                    local > m_copies[index].finished + 1)
                    break;
            }
        }
    }

    // Forks a copy that draws `pages`, running `program` in it; false when it cannot.
    bool Start(void* instance, const InstanceCalls& calls, const PageShare& pages,
               const OpenDocument& document) {
        const std::size_t index = m_copies.size();
        int output[2];
        int error[2];
        int result[2];
        if (::pipe2(output, O_CLOEXEC) != 0)
            return false;
        if (::pipe2(error, O_CLOEXEC) != 0 || ::pipe2(result, O_CLOEXEC) != 0) {
            ::close(output[0]);
            ::close(output[1]);
            return false;
        }
        // The document is open already, its fonts of the first page loaded: the copy goes on
        // in that state, through a description of the file of its own.
        const std::string program = "<< /OutputFile " + PostScriptString(SharePattern(index)) +
                                    " >> setpagedevice " + std::to_string(pages.first) + " " +
                                    std::to_string(pages.last) + " dopdfpages";
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Ends with the process that shares the pages out, however that ends.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit(127);
            if (!document.Reopen())
                ::_exit(127);
            CopyEnds ends{output[1], error[1]};
            calls.setStdio(instance, &NoInput, &CopyOutput, &CopyError, &ends);
            int exitCode = 0;
            int code = calls.runString(instance, program.c_str(), 0, &exitCode);
            // Closes the device, so that the last picture is whole before the copy ends.
            const int exited = calls.exit(instance);
            if (code == 0 || code == gs_error_Quit)
                code = exited;
            WriteAll(result[1], reinterpret_cast<const char*>(&code), sizeof(code));
            ::_exit(0);
        }
        ::close(output[1]);
        ::close(error[1]);
        ::close(result[1]);
        Copy copy;
        copy.pages = pages;
        copy.pid = pid;
        copy.output = output[0];
        copy.error = error[0];
        copy.result = result[0];
        copy.pageStart = std::chrono::steady_clock::now();
        if (pid < 0) {
            ::close(output[0]);
            ::close(error[0]);
            ::close(result[0]);
            return false;
        }
        m_copies.push_back(std::move(copy));
        return true;
    }

    // Relays the copies' messages in page order until every copy is done; Ghostscript's code.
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
                if (++m_current < m_copies.size()) {
                    Place(m_current);
                    for (const std::string& line : m_copies[m_current].held)
                        Say(m_stdio, line);
                    m_copies[m_current].held.clear();
                }
            }
        }
        for (const Copy& copy : m_copies) {
            if (copy.code != 0 && copy.code != gs_error_Quit)
                return copy.code;
        }
        return 0;
    }

private:
    std::string SharePattern(std::size_t index) const {
        return m_folder + "/" + std::string(kSharePrefix) + std::to_string(index) + "-" +
               m_filePattern;
    }
    // A name Ghostscript formats from a pattern, with "%%" read as one "%".
    // The device numbers its files on from the pictures drawn before the copies were made.
    std::string ShareName(std::size_t index, int local) const {
        return Format(SharePattern(index), local + m_drawnBefore);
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
        if (!isOutput) {
            // Complaints go on at once, line by line, whichever copy made them.
            if (m_stdio.error != nullptr)
                m_stdio.error(m_stdio.handle, line.data(), static_cast<int>(line.size()));
            return true;
        }
        int page = 0;
        char rest = '\0';
        if (std::sscanf(line.c_str(), "Page %d%c", &page, &rest) == 2 && rest == '\n') {
            copy.pageStart = std::chrono::steady_clock::now();
            if (!CountThrough(index, page - copy.pages.first))
                return false;
        }
        if (index == m_current) {
            Place(index);
            Say(m_stdio, line);
        } else
            copy.held.push_back(line);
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
        if (WIFSIGNALED(status))
            platform::Trace("Ghostscript ended by signal %d", WTERMSIG(status));
        int last = copy.finished;
        while (::access(ShareName(index, last + 1).c_str(), F_OK) == 0)
            ++last;
        if (!CountThrough(index, last))
            return false;
        if (index == m_current)
            Place(index);
        return true;
    }

    std::string m_folder;
    std::string m_filePattern;
    const GhostscriptStdio& m_stdio;
    const RenderLimits& m_limits;
    std::vector<Copy> m_copies;
    std::size_t m_current = 0;
    int m_drawnBefore;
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
    const bool shareable = arguments.size() > 2 && arguments.back()[0] != '-' && dpi > 0 &&
                           slash != std::string::npos && !outputFolder.empty() && instances > 1 &&
                           ::stat(arguments.back().c_str(), &file) == 0 &&
                           MayBeWorthSharing(file.st_size, dpi);
    std::vector<std::string> checked = WithPageSizeCheck(arguments, limits.pagePixels);
    if (!shareable) {
        std::vector<char*> argv;
        for (std::string& argument : checked)
            argv.push_back(argument.data());
        const int code = calls.initWithArgs(instance, static_cast<int>(argv.size()), argv.data());
        calls.exit(instance);
        return code;
    }

    // Ghostscript started once, without the document, which is read through PostScript: the
    // options as given, but for the end of input, and leave to read the document and to write
    // under other names in the folder of the pictures.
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
    std::vector<char*> argv;
    for (std::string& option : options)
        argv.push_back(option.data());
    CountReader reader{stdio, {}, 0, 0};
    calls.setStdio(instance, &PassInput, &ReadCountOutput, &PassError, &reader);
    int code = calls.initWithArgs(instance, static_cast<int>(argv.size()), argv.data());
    int exitCode = 0;
    if (code == 0) {
        // Left open: the copies go on from here.
        const std::string count = PostScriptString(document) +
                                  " (r) file runpdfbegin process_trailer_attrs (" +
                                  std::string(kPageCountLine) +
                                  ") print pdfpagecount =only "
                                  "PDFInfo type /dicttype eq { PDFInfo /Collection known } "
                                  "{ false } ifelse { ( 1) } { ( 0) } ifelse = flush";
        code = calls.runString(instance, count.c_str(), 0, &exitCode);
    }
    calls.setStdio(instance, stdio.input, stdio.output, stdio.error, stdio.handle);
    std::vector<PageShare> shares = SharePages(reader.pages, dpi, instances);
    const OpenDocument open(document);
    if (code != 0 || reader.pages < 1 || reader.collection != 0) {
        // As the document was given: one that cannot be read fails here as it would have.
        if (code == 0)
            code = calls.runString(instance, "runpdfend", 0, &exitCode);
        if (code == 0)
            code = calls.runFile(instance, document.c_str(), 0, &exitCode);
        const int exited = calls.exit(instance);
        return code == 0 || code == gs_error_Quit ? exited : code;
    }
    if (shares.size() < 2 || !open.Found()) {
        // One instance draws every page from the document it has open, as running the document
        // would: the same report, the same pages.
        Say(stdio, "Processing pages 1 through " + std::to_string(reader.pages) + ".\n");
        const std::string all = "1 " + std::to_string(reader.pages) + " dopdfpages runpdfend";
        code = calls.runString(instance, all.c_str(), 0, &exitCode);
        const int exited = calls.exit(instance);
        return code == 0 || code == gs_error_Quit ? exited : code;
    }

    platform::Trace("Ghostscript draws the %d pages in %zu instances at once", reader.pages,
                    shares.size());
    Say(stdio, "Processing pages 1 through " + std::to_string(reader.pages) + ".\n");
    // The first page before the copies are made, so that the fonts it loads are loaded once.
    code = calls.runString(instance, "1 1 dopdfpages", 0, &exitCode);
    if (code != 0 && code != gs_error_Quit) {
        calls.exit(instance);
        return code;
    }
    shares.front().first = 2;
    SharedRendering rendering(pattern.substr(0, slash), pattern.substr(slash + 1), stdio, limits,
                              1);
    for (const PageShare& share : shares) {
        if (!rendering.Start(instance, calls, share, open))
            return gs_error_Fatal;
    }
    return rendering.Supervise();
}

} // namespace platform::ghostscript
