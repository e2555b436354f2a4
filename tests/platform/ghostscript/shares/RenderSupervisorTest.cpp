// SPDX-License-Identifier: AGPL-3.0-or-later
// The one supervisor driven against a table of stand-in instances on a clock of the test's own:
// pages said in page order, what is drawn ahead held back until its turn, and the rendering
// ending as one instance's would at a failing page, a killed instance, a page out of time and
// pictures past their bytes.
#include "platform/ghostscript/shares/RenderSupervisor.h"

#include "Jpeg.h"
#include "PathText.h"
#include "ScopedTempDir.h"
#include "TestPdf.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <ghostscript/gserrors.h>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using platform::ghostscript::InstanceEvent;
using platform::ghostscript::InstanceRole;
using platform::ghostscript::InstanceTable;
using platform::ghostscript::Order;
using platform::ghostscript::OrderKind;
using platform::ghostscript::Report;
using platform::ghostscript::ReportKind;
using platform::ghostscript::SharePictureNames;
using platform::ghostscript::SupervisedRendering;

namespace {

using namespace std::chrono_literals;

// How the stand-ins draw: the pages they count, and what becomes of some pages.
struct Script {
    int pages = 12;
    std::map<int, std::chrono::seconds> slow; // drawn that long (others in a second)
    int failing = 0;                          // Ghostscript's error on that page
    int killed = 0;                           // the instance drawing it is killed
    int undrawable = 0;                       // no picture
    bool cannotOpen = false;                  // the first cannot open it page by page
};

class FakeInstances final : public InstanceTable {
public:
    FakeInstances(Script script, std::size_t count, const SharePictureNames& names)
        : m_script(std::move(script)), m_names(names) {
        for (std::size_t index = 0; index < count; ++index)
            Add(InstanceRole::Share);
    }

    std::size_t Count() const override { return m_roles.size(); }
    InstanceRole Role(std::size_t index) const override { return m_roles[index]; }
    Clock::time_point Now() const override { return m_now; }
    std::size_t killed = 0;
    bool startedWhole = false;

    std::vector<InstanceEvent> Wait(Clock::time_point until) override {
        std::vector<InstanceEvent> events;
        if (m_queue.empty()) {
            m_now = until;
            return events;
        }
        const auto first =
            std::min_element(m_queue.begin(), m_queue.end(),
                             [](const Queued& a, const Queued& b) { return a.at < b.at; });
        if (first->at > until) {
            m_now = until;
            return events;
        }
        m_now = first->at;
        // What is due now, in the order it was queued.
        std::vector<Queued> due;
        for (auto it = m_queue.begin(); it != m_queue.end();) {
            if (it->at <= m_now) {
                due.push_back(*it);
                it = m_queue.erase(it);
            } else {
                ++it;
            }
        }
        for (Queued& queued : due) {
            if (!queued.picture.empty())
                WriteFile(queued.picture, std::string(100, 'j'));
            if (!m_gone[queued.event.instance])
                events.push_back(std::move(queued.event));
        }
        return events;
    }

    bool Tell(std::size_t index, Order order) override {
        if (m_gone[index])
            return false;
        const Clock::time_point at = m_now + 1s;
        if (order.kind != OrderKind::Draw) {
            if (order.kind == OrderKind::End)
                Say(index, at, "the end\n");
            Queue(index, at, {ReportKind::Ended, 0, 0, 0, 0});
            return true;
        }
        const int page = order.page;
        const auto slow = m_script.slow.find(page);
        const Clock::time_point done = at + (slow != m_script.slow.end() ? slow->second : 0s);
        Say(index, at, "Page " + std::to_string(page) + "\n");
        if (page == m_script.killed) {
            InstanceEvent ended;
            ended.instance = index;
            ended.ended = true;
            ended.signal = 9;
            m_queue.push_back({done, ended, {}});
            return true;
        }
        if (page == m_script.failing) {
            Say(index, done, "Unrecoverable error on " + std::to_string(page) + "\n");
            Queue(index, done, {ReportKind::PageDone, page, 0, gs_error_limitcheck, 0});
            return true;
        }
        Say(index, done, "drawing " + std::to_string(page) + "\n");
        const bool picture = page != m_script.undrawable;
        Queue(index, done, {ReportKind::PageDone, page, picture ? 1 : 0, 0, 0},
              picture ? m_names.Drawn(page) : std::string());
        return true;
    }

    void Kill(std::size_t index) override {
        if (!m_gone[index])
            ++killed;
        m_gone[index] = true;
    }

    bool StartWhole() override {
        startedWhole = true;
        const std::size_t index = Add(InstanceRole::Whole);
        Clock::time_point at = m_now + 1s;
        Say(index, at, "Processing pages 1 through " + std::to_string(m_script.pages) + ".\n");
        for (int page = 1; page <= m_script.pages; ++page, at += 1s) {
            Say(index, at, "Page " + std::to_string(page) + "\n");
            m_queue.push_back({at, {}, m_names.Final(page)});
            m_queue.back().event.instance = index;
            m_queue.back().event.report = {ReportKind::Said, 0, 0, 0, 0};
        }
        Queue(index, at, {ReportKind::Ended, 0, 0, 0, 0});
        return true;
    }

private:
    struct Queued {
        Clock::time_point at;
        InstanceEvent event;
        std::string picture; // written as it comes due
    };

    std::size_t Add(InstanceRole role) {
        const std::size_t index = m_roles.size();
        m_roles.push_back(role);
        m_gone.push_back(false);
        if (role == InstanceRole::Share) {
            const Clock::time_point at = m_now + 1s;
            Say(index, at, "opening\n");
            const bool cannot = index == 0 && m_script.cannotOpen;
            Queue(index, at, {ReportKind::Opened, m_script.pages, 0, cannot ? -100 : 0, 0});
        }
        return index;
    }

    void Queue(std::size_t index, Clock::time_point at, Report report, std::string picture = {}) {
        InstanceEvent event;
        event.instance = index;
        event.report = report;
        m_queue.push_back({at, std::move(event), std::move(picture)});
    }

    void Say(std::size_t index, Clock::time_point at, const std::string& text) {
        InstanceEvent event;
        event.instance = index;
        event.report = {ReportKind::Said, 0, 0, 0, static_cast<int>(text.size())};
        event.text = text;
        m_queue.push_back({at, std::move(event), {}});
    }

    Script m_script;
    const SharePictureNames& m_names;
    std::vector<InstanceRole> m_roles;
    std::vector<bool> m_gone;
    std::vector<Queued> m_queue;
    Clock::time_point m_now{};
};

// What the rendering said, and each "Page N" said before page N-1's picture was in place.
struct Heard {
    fs::path folder;
    std::string said;
    std::vector<std::string> misplaced;
};

int Hear(void* handle, const char* text, int length) {
    auto& heard = *static_cast<Heard*>(handle);
    const std::string line(text, static_cast<std::size_t>(length));
    int page = 0;
    if (std::sscanf(line.c_str(), "Page %d", &page) == 1 && page > 1 &&
        !fs::exists(heard.folder / PagePictureName(page - 1)))
        heard.misplaced.push_back(line);
    heard.said += line;
    return length;
}

std::string SaidOf(int first, int last) {
    std::string said;
    for (int page = first; page <= last; ++page)
        said += "Page " + std::to_string(page) + "\ndrawing " + std::to_string(page) + "\n";
    return said;
}

class RenderSupervisorTest : public ::testing::Test {
protected:
    struct Outcome {
        int code = 0;
        Heard heard;
        std::vector<std::string> pictures;
        std::size_t killed = 0;
        bool startedWhole = false;
        InstanceTable::Clock::duration took{};
    };

    Outcome Supervise(const Script& script, std::size_t instances,
                      unsigned long long runBytes = 0) {
        Outcome outcome;
        outcome.heard.folder = dir.path() / "render";
        fs::remove_all(outcome.heard.folder);
        fs::create_directories(outcome.heard.folder);
        SupervisedRendering rendering;
        rendering.limits.runBytes = runBytes;
        rendering.limits.memory = 0;
        rendering.stdio = {nullptr, &Hear, &Hear, &outcome.heard};
        // The folder as an output file pattern has it: a contributor's path may hold a "%".
        rendering.names =
            SharePictureNames(PercentDoubled(outcome.heard.folder.string()), "_%03d.jpg");
        rendering.outputFolder = outcome.heard.folder.string();
        rendering.ahead = 2 * instances;
        FakeInstances table(script, instances, rendering.names);
        const auto start = table.Now();
        outcome.code = SuperviseRendering(table, rendering);
        outcome.took = table.Now() - start;
        // What is left under the instances' own names their table removes.
        for (const auto& entry : fs::directory_iterator(outcome.heard.folder)) {
            if (!platform::ghostscript::IsSharePictureName(entry.path().filename().string()))
                outcome.pictures.push_back(entry.path().filename().string());
        }
        std::sort(outcome.pictures.begin(), outcome.pictures.end());
        outcome.killed = table.killed;
        outcome.startedWhole = table.startedWhole;
        return outcome;
    }

    ScopedTempDir dir;
};

TEST_F(RenderSupervisorTest, PagesComeInOrderWithWhatWasSaidWhileTheyWereDrawn) {
    struct Case {
        const char* what;
        Script script;
        std::size_t instances;
    };
    const Case cases[] = {
        {"one instance", {}, 1},
        {"three instances", {}, 3},
        // Later pages are drawn first, their words and pictures held back until page 2's turn.
        {"a slow page", {12, {{2, 30s}}}, 3},
        {"slow pages on every instance", {12, {{2, 30s}, {3, 20s}, {4, 10s}}}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = Supervise(c.script, c.instances);
        EXPECT_EQ(outcome.code, 0);
        EXPECT_EQ(outcome.heard.said,
                  "opening\nProcessing pages 1 through 12.\n" + SaidOf(1, 12) + "the end\n");
        EXPECT_TRUE(outcome.heard.misplaced.empty()) << outcome.heard.misplaced.front();
        EXPECT_EQ(outcome.pictures, PictureNames(12));
    }
}

// Whatever the instances drew ahead, the rendering ends at the page one instance would end at,
// with its code, and hands on nothing later: no picture, no word.
TEST_F(RenderSupervisorTest, EndsWhereOneInstanceWouldEnd) {
    struct Case {
        const char* what;
        Script script;
        int code;
        std::string saidLast; // of the page where it ends
        int pictures;
    };
    Script failing;
    failing.failing = 7;
    Script slowFailing;
    slowFailing.failing = 3;
    slowFailing.slow = {{3, 30s}};
    Script killed;
    killed.killed = 5;
    Script outOfTime;
    outOfTime.slow = {{4, 300s}};
    Script undrawable;
    undrawable.undrawable = 6;
    const Case cases[] = {
        {"a failing share", failing, gs_error_limitcheck, "Page 7\nUnrecoverable error on 7\n", 6},
        {"a slow failing page", slowFailing, gs_error_limitcheck,
         "Page 3\nUnrecoverable error on 3\n", 2},
        {"a killed instance", killed, gs_error_Fatal, "Page 5\n", 4},
        // Past the page's 120 s: its instance is killed, later pages drawn meanwhile dropped.
        {"a page out of time", outOfTime, gs_error_Fatal, "Page 4\n", 3},
        {"a page without a picture", undrawable, 0, "Page 6\ndrawing 6\n", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = Supervise(c.script, 3);
        const int last = c.pictures + 1;
        EXPECT_EQ(outcome.code, c.code);
        EXPECT_EQ(outcome.heard.said,
                  "opening\nProcessing pages 1 through 12.\n" + SaidOf(1, last - 1) + c.saidLast);
        EXPECT_TRUE(outcome.heard.misplaced.empty()) << outcome.heard.misplaced.front();
        EXPECT_EQ(outcome.pictures, PictureNames(c.pictures));
        EXPECT_GE(outcome.killed, 1U) << "the instances left are ended";
        // Where it ends, not at the run's time limit.
        EXPECT_LT(outcome.took, 400s);
    }
}

// The pictures are counted in page order as each is put in place: the page that passes the
// bytes ends the rendering there, and no picture stays behind to be handed on.
TEST_F(RenderSupervisorTest, PicturesPastTheRunsBytesEndItAndAreRemoved) {
    // Four pictures and a half: the fifth passes them, as page 6 would begin in one instance.
    const Outcome outcome = Supervise({}, 3, 450);
    EXPECT_EQ(outcome.code, gs_error_limitcheck);
    EXPECT_EQ(outcome.heard.said, "opening\nProcessing pages 1 through 12.\n" + SaidOf(1, 5));
    EXPECT_TRUE(outcome.pictures.empty());
}

// A document the first instance cannot open page by page is drawn whole by one instance, its
// pictures counted as each next page begins.
TEST_F(RenderSupervisorTest, ADocumentNotOpenedPageByPageIsDrawnWhole) {
    Script script;
    script.cannotOpen = true;
    script.pages = 5;
    const Outcome outcome = Supervise(script, 3);
    EXPECT_TRUE(outcome.startedWhole);
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(outcome.heard.said,
              "Processing pages 1 through 5.\nPage 1\nPage 2\nPage 3\nPage 4\nPage 5\n");
    EXPECT_EQ(outcome.pictures, PictureNames(5));
    const Outcome bounded = Supervise(script, 3, 250);
    EXPECT_EQ(bounded.code, gs_error_limitcheck);
    EXPECT_EQ(bounded.heard.said, "Processing pages 1 through 5.\nPage 1\nPage 2\nPage 3\n");
    EXPECT_TRUE(bounded.pictures.empty());
}

} // namespace
