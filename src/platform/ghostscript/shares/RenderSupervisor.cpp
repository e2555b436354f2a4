// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/ghostscript/shares/RenderSupervisor.h"

#include "platform/kernel/DiskReserve.h"
#include "platform/kernel/Trace.h"
#include "platform/kernel/WriteAll.h"

#include <algorithm>
#include <filesystem>
#include <ghostscript/gserrors.h>
#include <map>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform::ghostscript {
namespace {

using Clock = InstanceTable::Clock;

// Why a rendering ends before its end, said once on the trace.
enum class Stop { None, RunTime, PageTime, Bytes, Reserve, Signal };

struct Said {
    bool isError = false;
    std::string line;
};

// One instance, as its supervisor sees it.
struct Watched {
    InstanceRole role = InstanceRole::Share;
    bool opened = false;
    int pages = 0;
    bool portfolio = false;
    int openCode = 0;
    std::vector<Said> opening; // said before its first page: the document's opening
    bool openingSaid = false;
    int drawing = 0;                  // the page it draws now, 0 for none
    int lastPage = 0;                 // the page it drew last
    int announced = 0;                // Whole: the pages Ghostscript began
    OrderKind told = OrderKind::Draw; // End or Stop once it is told either
    bool reported = false;            // it said how it ended
    bool ended = false;
    int code = gs_error_Fatal;
    std::optional<Clock::time_point> deadline; // while it is busy
};

// What is known of one page of the document.
struct Page {
    std::size_t instance = 0;
    bool assigned = false;
    std::vector<Said> held; // said while it was drawn, before its turn
    bool done = false;
    bool picture = false;
    int code = 0;
    Stop stop = Stop::None;
    int signal = 0;
};

const char* Reason(Stop stop) {
    switch (stop) {
    case Stop::RunTime:
        return "it took longer than PAGECAST_RENDER_TIMEOUT allows";
    case Stop::PageTime:
        return "a page took longer than PAGECAST_RENDER_PAGE_TIMEOUT allows";
    case Stop::Bytes:
        return "its pictures took more than PAGECAST_RENDER_MEGABYTES allows";
    case Stop::None:
    case Stop::Reserve:
    case Stop::Signal:
        break;
    }
    return "";
}

class Supervisor {
public:
    Supervisor(InstanceTable& table, const SupervisedRendering& rendering)
        : m_table(table), m_rendering(rendering), m_limits(rendering.limits) {}

    int Run() {
        const Clock::time_point start = m_table.Now();
        // No limit is a deadline never reached.
        const Clock::time_point runDeadline =
            m_limits.run.count() > 0 ? start + m_limits.run : Clock::time_point::max();
        while (!m_result) {
            Adopt();
            const Clock::time_point now = m_table.Now();
            if (now >= runDeadline) {
                Conclude(gs_error_Fatal, Stop::RunTime);
                break;
            }
            CheckDeadlines(now);
            if (!m_result)
                Proceed();
            if (m_result)
                break;
            Adopt();
            if (std::none_of(m_watched.begin(), m_watched.end(),
                             [](const Watched& watched) { return !watched.ended; })) {
                Conclude(gs_error_Fatal, Stop::None);
                break;
            }
            Clock::time_point until = std::min(now + std::chrono::minutes(1), runDeadline);
            for (const Watched& watched : m_watched) {
                if (watched.deadline && !watched.ended)
                    until = std::min(until, *watched.deadline);
            }
            for (InstanceEvent& event : m_table.Wait(until)) {
                if (m_result)
                    break;
                Take(event);
            }
        }
        for (std::size_t index = 0; index < m_watched.size(); ++index) {
            if (!m_watched[index].ended)
                m_table.Kill(index);
        }
        return *m_result;
    }

private:
    // Instances started since the last look; each is busy opening the document.
    void Adopt() {
        while (m_watched.size() < m_table.Count()) {
            Watched& watched = m_watched.emplace_back();
            watched.role = m_table.Role(m_watched.size() - 1);
            Busy(watched);
        }
    }

    void Busy(Watched& watched) {
        watched.deadline =
            m_limits.page.count() > 0 ? std::optional(m_table.Now() + m_limits.page) : std::nullopt;
    }

    // An instance busy past the page's time: one that opens, draws or ends as one instance would
    // stops the rendering there; a page drawn ahead stops it at that page.
    void CheckDeadlines(Clock::time_point now) {
        for (std::size_t index = 0; index < m_watched.size() && !m_result; ++index) {
            Watched& watched = m_watched[index];
            if (watched.ended || !watched.deadline || now < *watched.deadline)
                continue;
            watched.deadline.reset();
            if (watched.role == InstanceRole::Share && watched.drawing > 0) {
                const auto page = static_cast<std::size_t>(watched.drawing);
                End(index);
                Fail(page, gs_error_Fatal, Stop::PageTime);
            } else if (watched.role == InstanceRole::Share && watched.told == OrderKind::Draw &&
                       index > 0) {
                End(index); // slow to open what the first has opened: not needed
            } else {
                Conclude(gs_error_Fatal, Stop::PageTime);
            }
        }
    }

    void End(std::size_t index) {
        m_table.Kill(index);
        m_watched[index].ended = true;
        m_watched[index].drawing = 0;
    }

    void Fail(std::size_t page, int code, Stop stop, int signal = 0) {
        Page& failed = m_pages[page];
        failed.done = true;
        failed.assigned = true;
        failed.picture = false;
        failed.code = code;
        failed.stop = stop;
        failed.signal = signal;
        m_failAt = std::min(m_failAt, page);
    }

    void Take(InstanceEvent& event) {
        Watched& watched = m_watched[event.instance];
        if (watched.ended)
            return;
        if (event.ended) {
            Ended(event.instance, event.signal);
            return;
        }
        const Report& report = event.report;
        switch (report.kind) {
        case ReportKind::Said:
            Hear(event.instance, {report.value != 0, std::move(event.text)});
            break;
        case ReportKind::Opened:
            watched.opened = true;
            watched.pages = report.page;
            watched.portfolio = report.value != 0;
            watched.openCode = report.code;
            watched.deadline.reset();
            if (event.instance == 0)
                FirstOpened();
            break;
        case ReportKind::PageDone: {
            if (report.page < 1 || static_cast<std::size_t>(report.page) >= m_pages.size() ||
                report.page != watched.drawing)
                break;
            Page& page = m_pages[static_cast<std::size_t>(report.page)];
            page.done = true;
            page.picture = report.value != 0;
            page.code = report.code;
            watched.drawing = 0;
            watched.lastPage = report.page;
            watched.deadline.reset();
            break;
        }
        case ReportKind::Ended:
            watched.reported = true;
            watched.code = report.code;
            watched.deadline.reset();
            if (watched.role == InstanceRole::Whole)
                WholeEnded(watched);
            else if (watched.told == OrderKind::End)
                Conclude(watched.code, Stop::None);
            break;
        }
    }

    // The instance's reports are over.
    void Ended(std::size_t index, int signal) {
        Watched& watched = m_watched[index];
        watched.ended = true;
        if (watched.reported)
            return;
        const Stop stop = signal != 0 ? Stop::Signal : Stop::None;
        if (watched.role == InstanceRole::Whole || watched.told == OrderKind::End ||
            (index == 0 && !watched.opened)) {
            Conclude(gs_error_Fatal, stop, signal);
        } else if (watched.told == OrderKind::Draw && !m_pages.empty()) {
            // One instance ended there would have drawn no further: the rendering ends at the
            // page it drew, or the next to be given out.
            const std::size_t page =
                watched.drawing > 0 ? static_cast<std::size_t>(watched.drawing) : m_next;
            if (page < m_pages.size())
                Fail(page, gs_error_Fatal, stop, signal);
        } else if (watched.told == OrderKind::Draw) {
            m_lostBeforeCount = {stop, signal};
        }
        watched.drawing = 0;
    }

    void Notice(std::string_view text) {
        for (const std::string_view sign : {"VMerror", "Cannot allocate memory"})
            m_outOfMemory = m_outOfMemory || text.find(sign) != std::string_view::npos;
    }

    void Emit(const Said& said) {
        Notice(said.line);
        const auto callback = said.isError ? m_rendering.stdio.error : m_rendering.stdio.output;
        if (callback != nullptr)
            callback(m_rendering.stdio.handle, said.line.data(),
                     static_cast<int>(said.line.size()));
        else
            WriteAll(said.isError ? STDERR_FILENO : STDOUT_FILENO, said.line.data(),
                     said.line.size());
    }

    // A line the instance said. A Whole instance's goes on at once, the pictures before a page
    // counted as it begins; a Share instance's belongs to the page it draws, or to the opening.
    // An instance told to stop has nothing more to say of the document; the one that ends it
    // speaks last, after every page.
    void Hear(std::size_t index, Said said) {
        Watched& watched = m_watched[index];
        if (watched.role == InstanceRole::Whole) {
            if (!said.isError && said.line.starts_with("Page ")) {
                if (watched.announced > 0 &&
                    Counted(m_rendering.names.Final(watched.announced)) != Stop::None)
                    return;
                ++watched.announced;
                Busy(watched);
            }
            Emit(said);
            return;
        }
        if (watched.told == OrderKind::Stop)
            return;
        if (watched.told == OrderKind::End) {
            Emit(said);
            return;
        }
        const int page = watched.drawing > 0 ? watched.drawing : watched.lastPage;
        if (page == 0) {
            watched.opening.push_back(std::move(said));
        } else if (static_cast<std::size_t>(page) <= m_due) {
            SayOpening(index);
            Emit(said);
        } else {
            m_pages[static_cast<std::size_t>(page)].held.push_back(std::move(said));
        }
    }

    void WholeEnded(const Watched& watched) {
        if (watched.announced > 0 &&
            Counted(m_rendering.names.Final(watched.announced)) != Stop::None)
            return;
        Conclude(watched.code, Stop::None);
    }

    // What the instance said before its first page. Every instance opens the document, and what
    // the opening brings up (a repaired cross-reference table, say) the first has said already.
    void SayOpening(std::size_t index) {
        Watched& watched = m_watched[index];
        if (watched.openingSaid)
            return;
        watched.openingSaid = true;
        std::vector<Said> before = index > 0 ? m_watched.front().opening : std::vector<Said>{};
        for (const Said& said : watched.opening) {
            const auto same = std::find_if(before.begin(), before.end(), [&](const Said& earlier) {
                return earlier.isError == said.isError && earlier.line == said.line;
            });
            if (same != before.end())
                before.erase(same);
            else
                Emit(said);
        }
    }

    // The first instance has the document open: the pages it counts are the document's, or
    // one instance draws it as given.
    void FirstOpened() {
        const Watched& first = m_watched.front();
        if (first.openCode != 0 || first.pages < 1 || first.portfolio) {
            for (std::size_t index = 0; index < m_watched.size(); ++index) {
                if (!m_watched[index].ended)
                    End(index);
            }
            platform::Trace("Ghostscript cannot open the document for its pages to be shared "
                            "out: one instance draws it as given");
            if (!m_table.StartWhole())
                Conclude(gs_error_Fatal, Stop::None);
            return;
        }
        m_pages.assign(static_cast<std::size_t>(first.pages) + 1, Page{});
        m_failAt = m_pages.size();
        m_due = 1;
        if (m_lostBeforeCount.first != Stop::None || m_lostBeforeCount.second != 0)
            Fail(1, gs_error_Fatal, m_lostBeforeCount.first, m_lostBeforeCount.second);
        SayOpening(0);
        Emit({false, "Processing pages 1 through " + std::to_string(first.pages) + ".\n"});
    }

    // Counts the picture at `path` into the run's bytes, as it is now, and looks at the room
    // left on the volumes: what stops the rendering there, if anything.
    Stop Counted(const std::string& path) {
        struct stat file {};
        if (::lstat(path.c_str(), &file) == 0 && S_ISREG(file.st_mode)) {
            auto& counted = m_sizes[path];
            const auto size = static_cast<unsigned long long>(file.st_size);
            m_total += size - counted;
            counted = size;
        }
        Stop stop = Stop::None;
        for (const std::string& volume : m_rendering.volumes) {
            if (platform::RoomAboveReserve(volume) == 0ULL) {
                m_full = volume;
                stop = Stop::Reserve;
                break;
            }
        }
        if (stop == Stop::None && m_limits.runBytes > 0 && m_total > m_limits.runBytes)
            stop = Stop::Bytes;
        if (stop != Stop::None)
            Conclude(gs_error_limitcheck, stop);
        return stop;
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
                Conclude(failed ? page.code : 0, page.stop, page.signal);
                return;
            }
            const std::string drawn = m_rendering.names.Drawn(static_cast<int>(m_due));
            if (Counted(drawn) != Stop::None)
                return;
            // Nothing is ever written through what is at the name: it is removed first.
            const std::string final = m_rendering.names.Final(static_cast<int>(m_due));
            ::unlink(final.c_str());
            ::rename(drawn.c_str(), final.c_str());
            if (++m_due <= pages) {
                Page& next = m_pages[m_due];
                if (next.assigned && next.stop == Stop::None)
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
        GiveOutPages(pages);
    }

    void GiveOutPages(std::size_t pages) {
        for (std::size_t index = 0; index < m_watched.size(); ++index) {
            Watched& watched = m_watched[index];
            if (!watched.opened || watched.ended || watched.told != OrderKind::Draw ||
                watched.drawing > 0)
                continue;
            // Every instance reads the same document alike; one that does not is not used.
            if (watched.openCode != 0 || watched.pages != m_watched.front().pages ||
                watched.portfolio) {
                watched.told = OrderKind::Stop;
                m_table.Tell(index, {OrderKind::Stop, 0});
                continue;
            }
            while (m_next <= pages && m_pages[m_next].assigned)
                ++m_next;
            if (m_next <= pages && m_next < m_failAt &&
                m_next < m_due + std::max<std::size_t>(m_rendering.ahead, 1)) {
                Page& page = m_pages[m_next];
                page.instance = index;
                page.assigned = true;
                watched.drawing = static_cast<int>(m_next);
                Busy(watched);
                if (!m_table.Tell(index, {OrderKind::Draw, static_cast<int>(m_next)})) {
                    watched.drawing = 0;
                    Fail(m_next, gs_error_Fatal, Stop::None);
                }
                ++m_next;
            }
        }
    }

    // Every page is in place: the instance that drew the last ends the document, the others,
    // which have nothing more to say, are ended.
    void Finish() {
        const std::size_t ender = m_pages.back().instance;
        if (m_watched[ender].told == OrderKind::End)
            return;
        for (std::size_t index = 0; index < m_watched.size(); ++index) {
            Watched& watched = m_watched[index];
            if (watched.told != OrderKind::Draw || watched.ended)
                continue;
            if (index == ender) {
                watched.told = OrderKind::End;
                Busy(watched);
                m_table.Tell(index, {OrderKind::End, 0});
            } else {
                watched.told = OrderKind::Stop;
                End(index);
            }
        }
        if (m_watched[ender].ended)
            Conclude(gs_error_Fatal, Stop::None);
    }

    // The rendering's end, and why it stopped where it did, said once.
    void Conclude(int code, Stop stop, int signal = 0) {
        if (m_result)
            return;
        m_result = code;
        const bool memoryHeld = m_limits.memory > 0;
        switch (stop) {
        case Stop::None:
            break;
        case Stop::Signal:
            platform::Trace("Ghostscript ended by signal %d%s", signal,
                            memoryHeld ? " (refused memory past PAGECAST_RENDER_MEMORY, "
                                         "or crashed)"
                                       : "");
            break;
        case Stop::Reserve:
            platform::Trace("Ghostscript stopped: the file system of %s would keep less than its "
                            "reserve free",
                            m_full.c_str());
            break;
        case Stop::RunTime:
        case Stop::PageTime:
        case Stop::Bytes:
            platform::Trace("Ghostscript stopped: %s", Reason(stop));
            break;
        }
        // Nothing past the bytes or the reserve is handed on.
        if (stop == Stop::Bytes || stop == Stop::Reserve)
            RemovePictures();
        // Ghostscript reports the allocation it was refused, and goes on to fail the run.
        if (code != 0 && code != gs_error_Quit && memoryHeld && m_outOfMemory)
            platform::Trace("Ghostscript stopped: it needed more memory than "
                            "PAGECAST_RENDER_MEMORY allows (%llu MB for the whole rendering)",
                            m_limits.memory >> 20);
    }

    void RemovePictures() {
        std::error_code error;
        for (const auto& entry :
             std::filesystem::directory_iterator(m_rendering.outputFolder, error)) {
            std::error_code ignored;
            if (entry.is_regular_file(ignored) && !entry.is_symlink(ignored))
                std::filesystem::remove(entry.path(), ignored);
        }
    }

    InstanceTable& m_table;
    const SupervisedRendering& m_rendering;
    const RenderLimits& m_limits;
    std::vector<Watched> m_watched;
    std::vector<Page> m_pages; // from 1
    std::size_t m_due = 0;     // the page whose turn it is
    std::size_t m_next = 1;    // the first page not yet given to an instance
    std::size_t m_failAt = 0;  // no page from this one on is given out
    std::pair<Stop, int> m_lostBeforeCount{Stop::None, 0};
    std::map<std::string, unsigned long long> m_sizes;
    unsigned long long m_total = 0;
    std::string m_full;
    bool m_outOfMemory = false;
    std::optional<int> m_result;
};

} // namespace

int SuperviseRendering(InstanceTable& table, const SupervisedRendering& rendering) {
    return Supervisor(table, rendering).Run();
}

} // namespace platform::ghostscript
