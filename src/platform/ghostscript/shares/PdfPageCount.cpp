// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/ghostscript/shares/PdfPageCount.h"

#include "platform/ghostscript/request/GhostscriptStdio.h"
#include "platform/kernel/ParserProgram.h"
#include "platform/kernel/Pipe.h"
#include "platform/kernel/Trace.h"
#include "platform/kernel/UniqueFd.h"
#include "platform/kernel/WriteAll.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <dlfcn.h>
#include <fcntl.h>
#include <qpdf/qpdf-c.h>
#include <unistd.h>

namespace platform::ghostscript {
namespace {

// Enough for the cross-reference data and the objects the count reads, of any real document.
constexpr std::size_t kCountMemory = std::size_t{256} << 20;

// The qpdf functions the count calls, as pointers filled at run time. decltype takes each
// signature from qpdf's header without making the program link against the library.
struct QpdfCalls {
    decltype(&qpdf_init) init;
    decltype(&qpdf_cleanup) cleanup;
    decltype(&qpdf_silence_errors) silenceErrors;
    decltype(&qpdf_set_suppress_warnings) suppressWarnings;
    decltype(&qpdf_read) read;
    decltype(&qpdf_get_root) root;
    decltype(&qpdf_oh_has_key) hasKey;
    decltype(&qpdf_oh_get_key) key;
    decltype(&qpdf_oh_is_integer) isInteger;
    decltype(&qpdf_oh_get_int_value) intValue;
};

// Looks `name` up and stores it as whatever pointer type `function` has. The compiler cannot tell
// whether the two belong together, so each name must be paired with its own member by hand.
template <typename Function> bool Find(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

// Filled by LoadPageCounter and read by PageTreeCountHere in the same process; the pointers are
// null before that.
QpdfCalls g_qpdf{};

} // namespace

// Loaded by the parser program that counts: the program itself never maps qpdf.
bool LoadPageCounter() {
    QpdfCalls& calls = g_qpdf;
    // RTLD_NOW resolves the library's symbols here, so that a missing one fails the load and not a
    // call in the middle of a document. The handle is not closed, since the pointers in g_qpdf are
    // good only while the library stays mapped.
    void* library = ::dlopen(PAGECAST_QPDF_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        platform::Trace("qpdf cannot be loaded: %s", ::dlerror());
        return false;
    }
    // The chain stops at the first name not found and leaves the later pointers null, so the table
    // may be used only after true.
    return Find(library, "qpdf_init", calls.init) && Find(library, "qpdf_cleanup", calls.cleanup) &&
           Find(library, "qpdf_silence_errors", calls.silenceErrors) &&
           Find(library, "qpdf_set_suppress_warnings", calls.suppressWarnings) &&
           Find(library, "qpdf_read", calls.read) && Find(library, "qpdf_get_root", calls.root) &&
           Find(library, "qpdf_oh_has_key", calls.hasKey) &&
           Find(library, "qpdf_oh_get_key", calls.key) &&
           Find(library, "qpdf_oh_is_integer", calls.isInteger) &&
           Find(library, "qpdf_oh_get_int_value", calls.intValue);
}

// LoadPageCounter must have returned true first. Every way of not getting a count ends in 0, which
// CountPdfPages turns into none.
int PageTreeCountHere(const char* path) {
    const QpdfCalls& qpdf = g_qpdf;
    qpdf_data data = qpdf.init();
    qpdf.silenceErrors(data);
    qpdf.suppressWarnings(data, QPDF_TRUE);
    int count = 0;
    // Warnings are repairs qpdf made, as Ghostscript makes them; errors leave nothing to count.
    if ((qpdf.read(data, path, "") & QPDF_ERRORS) == 0) {
        const qpdf_oh root = qpdf.root(data);
        // Goes from the catalog to the root of the page tree and its total. A missing key gives a
        // null object, which the integer check below turns down.
        const qpdf_oh total = qpdf.key(data, qpdf.key(data, root, "/Pages"), "/Count");
        if (!qpdf.hasKey(data, root, "/Collection") && qpdf.isInteger(data, total)) {
            const long long value = qpdf.intValue(data, total);
            // The number is whatever the file states: 3000000000 does not fit an int and counts as
            // 0, as a negative one does.
            count = value > 0 && value <= INT_MAX ? static_cast<int>(value) : 0;
        }
    }
    // Reached after a failed read too; it frees the object handles along with the document.
    qpdf.cleanup(&data);
    return count;
}

// Hands the open document and the pipe's write end to the parser program, then reads back a single
// int in raw bytes. O_NONBLOCK keeps the open from waiting for a writer if the path is a FIFO, a
// wait that `limit` would not cover.
std::optional<int> CountPdfPages(const std::string& path, std::chrono::milliseconds limit) {
    platform::Pipe answer;
    // Opened here: the parser reads this very file, and no other.
    const platform::UniqueFd pdf(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!answer.valid() || pdf.get() < 0)
        return std::nullopt;
    const platform::BoundedOutcome outcome =
        platform::RunPageCountParser(pdf.get(), answer.write(), limit, kCountMemory);
    // Must come before the read: while this process holds a write end, reading from a parser that
    // wrote nothing would block instead of meeting the end of the pipe.
    answer.CloseWrite();
    int count = 0;
    // Whatever a parser that did not finish may have written is not used, and a short read may
    // have filled only part of `count`, so both reset it.
    if (outcome != platform::BoundedOutcome::Done ||
        ::read(answer.read(), &count, sizeof(count)) != sizeof(count))
        count = 0;
    if (outcome == platform::BoundedOutcome::TimedOut)
        platform::Trace("The pages were not counted within %lld ms",
                        static_cast<long long>(limit.count()));
    return count > 0 ? std::optional<int>(count) : std::nullopt;
}

std::optional<long long> StatedObjectCount(const std::string& path) {
    // The last cross-reference section, and with it the trailer, ends the file; a cross-reference
    // stream's dictionary comes just before its data, a few bytes an object.
    constexpr off_t kTail = 8192;
    const platform::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0)
        return std::nullopt;
    // A file of 10000 bytes is read from 1808, one of 5000 from 0. If the seek fails, size is -1,
    // the tail is empty and the result is none.
    const off_t size = ::lseek(file.get(), 0, SEEK_END);
    const off_t from = std::max<off_t>(0, size - kTail);
    std::string tail(static_cast<std::size_t>(std::max<off_t>(0, size - from)), '\0');
    // pread takes its own offset, so the seek to the end does not matter here.
    const ssize_t got = size > 0 ? ::pread(file.get(), tail.data(), tail.size(), from) : 0;
    tail.resize(static_cast<std::size_t>(std::max<ssize_t>(0, got)));
    // The last one counts: updates appended to a PDF leave earlier trailers in front of the
    // newest.
    const std::size_t key = tail.rfind("/Size");
    if (key == std::string::npos)
        return std::nullopt;
    std::size_t at = key + 5;
    while (at < tail.size() && std::isspace(static_cast<unsigned char>(tail[at])))
        ++at;
    long long objects = 0;
    std::size_t digits = 0;
    // Twelve digits at most, which a long long holds with room to spare, so the sum cannot
    // overflow.
    for (; at < tail.size() && std::isdigit(static_cast<unsigned char>(tail[at])) && digits < 12;
         ++at, ++digits)
        objects = objects * 10 + (tail[at] - '0');
    // A thirteenth digit gives none, not a number cut short.
    if (digits == 0 || (at < tail.size() && std::isdigit(static_cast<unsigned char>(tail[at]))))
        return std::nullopt;
    return objects;
}

} // namespace platform::ghostscript
