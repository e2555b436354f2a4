// SPDX-License-Identifier: AGPL-3.0-or-later
// The toolkit's own texts follow the system's language: the program, started under a locale, opens
// its file chooser at a real click on the browse button, and the chooser's title is looked for.
// Each locale runs as a test of its own, so under a display of its own.
#include "RunProgram.h"
#include "XInput.h"

#include <gtest/gtest.h>
#include <locale.h>

namespace {

struct Case {
    const char* locale;
    const char* name; // the test's name
    std::string title;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.locale;
}

class StockTextsTest : public testing::TestWithParam<Case> {};

TEST_P(StockTextsTest, FileChooserTitleFollowsTheSystemLanguage) {
    const Case& c = GetParam();
    const locale_t generated = ::newlocale(LC_ALL_MASK, c.locale, locale_t{});
    if (generated == locale_t{})
        GTEST_SKIP() << "the locale " << c.locale
                     << " is not generated on this machine (scripts/install-deps.sh makes it)";
    ::freelocale(generated);
    ChildProgram program({PAGECAST_EXE}, {{"LC_ALL", "LC_MESSAGES", "LANGUAGE"},
                                          {{"LANG", c.locale}, {"GSETTINGS_BACKEND", "memory"}}});
    const xinput::Window dialog = xinput::WaitForWindow("Corvane Pagecast Tool V4");
    if (dialog.empty()) {
        const ProgramRun run = program.Wait(std::chrono::seconds(5));
        FAIL() << "shown: " << xinput::ShownTitles() << "; exit " << run.exitCode << ", signal "
               << run.signal << ": " << run.standardError;
    }
    // The source's browse button: its centre in the template's dialog units, 295, 27 of 342 × 108.
    xinput::ClickAt(dialog, 295.0 / 342, 27.0 / 108);
    const xinput::Window chooser = xinput::WaitForWindow(c.title);
    EXPECT_FALSE(chooser.empty()) << "shown: " << xinput::ShownTitles();
    if (!chooser.empty()) {
        xinput::PressIn(chooser, "Escape");
        EXPECT_TRUE(xinput::WaitUntilGone(c.title));
    }
    xinput::PressIn(dialog, "Escape");
    const ProgramRun run = program.Wait(std::chrono::seconds(60));
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
}

INSTANTIATE_TEST_SUITE_P(Locales, StockTextsTest,
                         testing::Values(Case{"zh_CN.UTF-8", "Chinese", "打开文件"},
                                         Case{"de_DE.UTF-8", "German", "Datei öffnen"},
                                         Case{"C.UTF-8", "Neutral", "Open File"}),
                         [](const testing::TestParamInfo<Case>& instance) {
                             return instance.param.name;
                         });

} // namespace
