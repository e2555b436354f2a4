// The toolkit's own texts follow the system's language: the program, started under a locale, opens
// its file chooser at a real click on the browse button, and the chooser's title is looked for.
#include "RunProgram.h"
#include "XInput.h"

#include <gtest/gtest.h>

namespace {

TEST(StockTextsTest, FileChooserTitleFollowsTheSystemLanguage) {
    struct Case {
        const char* locale;
        std::string title;
    };
    const Case cases[] = {
        {"zh_CN.UTF-8", "打开文件"},
        {"de_DE.UTF-8", "Datei öffnen"},
        {"C.UTF-8", "Open File"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        ChildProgram program({PAGECAST_EXE},
                             {{"LC_ALL", "LC_MESSAGES", "LANGUAGE"},
                              {{"LANG", c.locale}, {"GSETTINGS_BACKEND", "memory"}}});
        const xinput::Window dialog = xinput::WaitForWindow("Corvane Pagecast Tool V4");
        ASSERT_FALSE(dialog.empty()) << "shown: " << xinput::ShownTitles();
        // The source's browse button: its centre in the template's dialog units, 295, 27 of
        // 342 × 108.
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
}

} // namespace
