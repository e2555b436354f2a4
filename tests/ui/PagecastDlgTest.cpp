// SPDX-License-Identifier: AGPL-3.0-or-later
// The main dialog in a real window: a test works it as a person would, and answers its message
// boxes, file dialog and folder browser.
#include "ui/PagecastDlg.h"

#include "ScopedTempDir.h"
#include "TestPdf.h"
#include "XInput.h"
#include "app/WorkingFolders.h"
#include "platform/framework/WinApp.h"
#include "platform/user/CurrentPrompts.h"
#include "platform/user/DialogShownHook.h"
#include "platform/user/WinUser.h"
#include "platform/user/WindowLayerLoader.h"

#include <climits>
#include <deque>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The application object, whose main window the dialog becomes, as at start-up.
CWinApp g_app;

// One message box as the dialog asked for it. The strings are held by value, so a test can compare
// them after the dialog and its caller are gone.
struct Shown {
    std::wstring text;
    std::wstring caption;
    UINT type;
    // Whether the wait cursor was up during the call. It has to be sampled then, because the wait
    // is over by the time a test looks.
    bool insideWait;
};

// Answers for the dialog's prompts, and what it showed.
class Answers : public platform::UserPrompts {
public:
    // Records the call before anything is shown, so the entry exists even while a box on the
    // screen is still waiting for its key. Without showOnScreen it answers at once, which keeps
    // scripted runs from blocking on a box nobody closes.
    int MessageBox(HWND owner, const std::wstring& text, const std::wstring& caption,
                   UINT type) override {
        EXPECT_NE(owner, nullptr);
        shown.push_back({text, caption, type, platform::GetWindowLayer()->WaitCursorShown()});
        if (showOnScreen)
            return platform::GetWindowLayer()->MessageBox(owner, text, caption, type);
        // 1 is IDOK, as if the person had pressed OK.
        return 1;
    }
    bool ChooseFile(HWND owner, const std::wstring& filter, DWORD flags,
                    std::wstring& path) override {
        // Only the latest request is kept: a second browse overwrites the owner, filter and flags
        // of the first.
        fileOwner = owner, fileFilter = filter, fileFlags = flags;
        return Answer(path);
    }
    bool ChooseFolder(HWND owner, const std::wstring& title, std::wstring& path) override {
        folderOwner = owner, folderTitle = title;
        return Answer(path);
    }

    std::vector<Shown> shown;
    bool showOnScreen = false; // the boxes also go to the screen, for a person to close
    // One queue serves both choosers and is used up in call order, so a test lists the answers in
    // the order in which it presses the browse buttons. An empty queue also counts as a cancel.
    std::deque<std::optional<std::wstring>> answers; // nullopt: the person cancels
    HWND fileOwner = nullptr, folderOwner = nullptr;
    std::wstring fileFilter, folderTitle;
    DWORD fileFlags = 0;

private:
    // Takes the next answer off the queue. On a cancel it returns false and leaves path untouched,
    // so the caller still has whatever it passed in.
    bool Answer(std::wstring& path) {
        // The empty check comes first because front() may not be called on an empty deque.
        if (answers.empty() || !answers.front()) {
            if (!answers.empty())
                answers.pop_front();
            return false;
        }
        path = *answers.front();
        answers.pop_front();
        return true;
    }
};

// Reads at most 1023 characters and the terminator; longer text would come back cut. The longest
// path a test expects to read back is under 400 characters for usual temporary folders.
std::wstring Text(HWND dialog, int id) {
    wchar_t buffer[1024];
    GetWindowTextW(GetDlgItem(dialog, id), buffer, 1024);
    return buffer;
}

void SetText(HWND dialog, int id, const std::wstring& text) {
    SetDlgItemTextW(dialog, id, text.c_str());
}

// The tests check the outcome on the next line, so they rely on SendMessageW returning only after
// the click has been handled, message boxes included.
void Press(HWND dialog, int id) {
    SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

LRESULT Checked(HWND dialog, int id) {
    return SendMessageW(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0);
}

// Sets the state directly instead of clicking, so the result doesn't depend on how the box was
// ticked before.
void SetChecked(HWND dialog, int id, bool checked) {
    SendMessageW(GetDlgItem(dialog, id), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

class PagecastDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body, so no dialog is opened without
        // a display.
        ASSERT_NE(platform::GetWindowLayer(), nullptr) << "these tests need a display";
        platform::SetUserPrompts(&answers);
        WriteFile((dir.path() / "book.pdf").string(), MakeTestPdf(2));
        fs::create_directories(dir.path() / "out");
    }
    // The layer was given the address of a fixture member, so it is withdrawn before the fixture
    // is destroyed.
    void TearDown() override { platform::SetUserPrompts(nullptr); }

    // Runs the dialog; the script works it once it is on the screen, then the dialog is ended
    // with Esc unless the script ended it.
    INT_PTR Run(std::function<void(HWND)> script, bool pressEscape = true) {
        struct Context {
            std::function<void(HWND)> script;
            bool pressEscape;
        } context{std::move(script), pressEscape};
        platform::SetDialogShownHook(
            [](HWND dialog, void* raw) {
                auto* shown = static_cast<Context*>(raw);
                shown->script(dialog);
                if (shown->pressEscape)
                    SendMessageW(dialog, WM_KEYDOWN, VK_ESCAPE, 0);
            },
            &context);
        CPagecastDlg dlg;
        g_app.m_pMainWnd = &dlg;
        const INT_PTR result = dlg.DoModal();
        g_app.m_pMainWnd = nullptr;
        return result;
    }

    std::wstring Out() const { return Wide(dir.path() / "out"); }
    std::wstring Pdf() const { return dir.file("book.pdf"); }

    ScopedTempDir dir;
    Answers answers;
};

TEST_F(PagecastDlgTest, OpensWithItsDefaults) {
    EXPECT_EQ(Run([](HWND dialog) {
                  EXPECT_EQ(Text(dialog, IDC_EDIT_SOURCE), L"");
                  EXPECT_EQ(Text(dialog, IDC_EDIT_OUTPUT_DIR), g_strAppDir);
                  EXPECT_EQ(g_strAppDir.back(), L'/');
                  EXPECT_EQ(Text(dialog, IDC_EDIT_DPI), L"300");
                  EXPECT_EQ(Checked(dialog, IDC_CHECK_PDF), LRESULT(BST_CHECKED));
                  EXPECT_EQ(Checked(dialog, IDC_CHECK_PICTURES), LRESULT(BST_CHECKED));
                  EXPECT_TRUE(platform::GetWindowLayer()->IsTopmost(dialog));
                  // The reply is compared with the icon's resource number itself, not with a
                  // handle.
                  EXPECT_EQ(SendMessageW(dialog, WM_QUERYDRAGICON, 0, 0), LRESULT(IDR_MAINFRAME));
              }),
              IDCANCEL);
}

// Each case fills in all five controls, presses convert once and compares the boxes shown and the
// files left in out. The cases also fix the order of the checks: a missing source is reported even
// with nothing ticked, while good paths with nothing ticked give neither box nor file.
TEST_F(PagecastDlgTest, ConvertChecksThePathsThenRunsTheJob) {
    struct Case {
        const char* what;
        std::wstring source;
        std::wstring folder;
        // Kept as typed text: " 20" with its leading blank converts, while an empty entry, "abc"
        // and "-5" end in the failure box. "abc" fails even when only the PDF box is ticked.
        std::wstring dpi;
        bool pdf;
        bool pictures;
        std::vector<std::wstring> shown; // text of each box shown
        // The exact content of out, sorted. The success case ticks both boxes for a PDF source and
        // still expects just the two page pictures, so an additional file would fail it.
        std::vector<std::string> written;
    };
    const std::wstring missing = dir.file("missing.pdf");
    const Case cases[] = {
        {"missing source", missing, Out(), L"300", true, true, {L"请选择需要转换的文件."}, {}},
        {"quoted source",
         L"\"" + Pdf() + L"\"",
         Out(),
         L"300",
         true,
         true,
         {L"请选择需要转换的文件."},
         {}},
        {"missing folder",
         Pdf(),
         dir.file("nowhere"),
         L"300",
         true,
         true,
         {L"请选择输出目录."},
         {}},
        {"a file as the folder", Pdf(), Pdf(), L"300", true, true, {L"请选择输出目录."}, {}},
        {"missing source, nothing ticked",
         missing,
         Out(),
         L"300",
         false,
         false,
         {L"请选择需要转换的文件."},
         {}},
        {"nothing ticked", Pdf(), Out(), L"300", false, false, {}, {}},
        {"not a number", Pdf(), Out(), L"abc", true, false, {L"失败!"}, {}},
        {"empty DPI", Pdf(), Out(), L"", false, true, {L"失败!"}, {}},
        {"negative DPI", Pdf(), Out(), L"-5", false, true, {L"失败!"}, {}},
        {"success", Pdf(), Out(), L"20", true, true, {L"转换完成"}, {"_001.jpg", "_002.jpg"}},
        {"folder ending in a separator",
         Pdf(),
         Out() + L"/",
         L" 20",
         false,
         true,
         {L"转换完成"},
         {"_001.jpg", "_002.jpg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one fixture, so files and boxes of the previous case are cleared or they
        // would count for this one.
        fs::remove_all(dir.path() / "out");
        fs::create_directories(dir.path() / "out");
        answers.shown.clear();
        const INT_PTR result = Run([&](HWND dialog) {
            SetText(dialog, IDC_EDIT_SOURCE, c.source);
            SetText(dialog, IDC_EDIT_OUTPUT_DIR, c.folder);
            SetText(dialog, IDC_EDIT_DPI, c.dpi);
            SetChecked(dialog, IDC_CHECK_PDF, c.pdf);
            SetChecked(dialog, IDC_CHECK_PICTURES, c.pictures);
            Press(dialog, IDOK);
            // The dialog stays open with every entry as it was.
            EXPECT_EQ(Text(dialog, IDC_EDIT_SOURCE), c.source);
            EXPECT_EQ(Text(dialog, IDC_EDIT_OUTPUT_DIR), c.folder);
            EXPECT_EQ(Text(dialog, IDC_EDIT_DPI), c.dpi);
        });
        EXPECT_EQ(result, IDCANCEL) << "convert never ends the dialog: Esc did";
        std::vector<std::wstring> texts;
        for (const Shown& box : answers.shown) {
            texts.push_back(box.text);
            // Convert has to show its box before it takes the wait cursor down.
            EXPECT_TRUE(box.insideWait) << "shown inside the wait";
            // The text decides the rest: the failure box has its own caption and the error icon,
            // while complaints about paths and the success message share the other caption and
            // have no icon.
            const bool failure = box.text == L"失败!";
            EXPECT_EQ(box.caption, failure ? L"错误" : L"温馨提示");
            EXPECT_EQ(box.type, failure ? MB_OK | MB_ICONERROR : MB_OK);
        }
        EXPECT_EQ(texts, c.shown);
        std::vector<std::string> written;
        for (const auto& entry : fs::directory_iterator(dir.path() / "out"))
            written.push_back(entry.path().filename().string());
        // directory_iterator gives no particular order, so the names are sorted before comparing.
        std::sort(written.begin(), written.end());
        EXPECT_EQ(written, c.written);
    }
    EXPECT_FALSE(platform::GetWindowLayer()->WaitCursorShown()) << "the wait ends";
}

// The render time limit holds in the dialog too: the document that would keep Ghostscript busy
// for hours fails, and the dialog converts the next one.
TEST_F(PagecastDlgTest, RenderingPastItsTimeLimitFailsAndTheDialogGoesOn) {
    // 16 is the nesting depth of the forms, not a page count. The time limit is set in the
    // environment before the dialog runs and removed afterwards, so that later tests in this
    // process don't inherit it.
    WriteFile((dir.path() / "busy.pdf").string(), MakeNestedFormsPdf(16));
    ::setenv("PAGECAST_RENDER_TIMEOUT", "1", 1);
    EXPECT_EQ(Run([&](HWND dialog) {
                  SetText(dialog, IDC_EDIT_SOURCE, dir.file("busy.pdf"));
                  SetText(dialog, IDC_EDIT_OUTPUT_DIR, Out());
                  SetText(dialog, IDC_EDIT_DPI, L"10");
                  Press(dialog, IDOK);
                  // The limit still applies here, so this two-page document at 10 DPI has to
                  // finish within it.
                  SetText(dialog, IDC_EDIT_SOURCE, Pdf());
                  Press(dialog, IDOK);
              }),
              IDCANCEL);
    ::unsetenv("PAGECAST_RENDER_TIMEOUT");
    // Fatal on purpose: the lines below index the list and would read past its end if a box were
    // missing.
    ASSERT_EQ(answers.shown.size(), 2u);
    EXPECT_EQ(answers.shown[0].text, L"失败!");
    EXPECT_EQ(answers.shown[1].text, L"转换完成");
}

TEST_F(PagecastDlgTest, EnterPressesConvertAndConvertingAgainRepeatsIt) {
    EXPECT_EQ(Run([&](HWND dialog) {
                  SetText(dialog, IDC_EDIT_SOURCE, Pdf());
                  SetText(dialog, IDC_EDIT_OUTPUT_DIR, Out());
                  SetText(dialog, IDC_EDIT_DPI, L"10");
                  // The key goes to an edit box, not to the button, so this passes only if the
                  // dialog turns Enter into its default button.
                  SendMessageW(GetDlgItem(dialog, IDC_EDIT_DPI), WM_KEYDOWN, VK_RETURN, 0);
                  // The pictures of the first run are still in out, so converting over existing
                  // files has to succeed too.
                  Press(dialog, IDOK);
              }),
              IDCANCEL);
    ASSERT_EQ(answers.shown.size(), 2u);
    EXPECT_EQ(answers.shown[0].text, L"转换完成");
    EXPECT_EQ(answers.shown[1].text, L"转换完成");
}

TEST_F(PagecastDlgTest, BrowseButtonsFillTheBoxesOrLeaveThem) {
    // Consumed in pairs: a cancel and a file for the source button, then a cancel and a folder for
    // the output button.
    answers.answers = {std::nullopt, Pdf(), std::nullopt, Out()};
    Run([&](HWND dialog) {
        Press(dialog, IDC_BUTTON_BROWSE_SOURCE); // cancelled
        EXPECT_EQ(Text(dialog, IDC_EDIT_SOURCE), L"");
        Press(dialog, IDC_BUTTON_BROWSE_SOURCE);
        EXPECT_EQ(Text(dialog, IDC_EDIT_SOURCE), Pdf());
        Press(dialog, IDC_BUTTON_BROWSE_OUTPUT); // cancelled
        EXPECT_EQ(Text(dialog, IDC_EDIT_OUTPUT_DIR), g_strAppDir);
        Press(dialog, IDC_BUTTON_BROWSE_OUTPUT);
        EXPECT_EQ(Text(dialog, IDC_EDIT_OUTPUT_DIR), Out());
        EXPECT_EQ(answers.fileOwner, dialog);
        EXPECT_EQ(answers.folderOwner, dialog);
    });
    EXPECT_EQ(answers.fileFilter,
              L"Office文件(*.doc;*.docx;*.pdf;*.xls;*.xlsx;*.ppt;*.pptx;)|*.doc;"
              L"*.docx;*.pdf;*.xls;*.xlsx;*.ppt;*.pptx||");
    EXPECT_EQ(answers.fileFlags, 0x4u) << "OFN_HIDEREADONLY";
    EXPECT_EQ(answers.folderTitle, L"图片输出目录");
    EXPECT_TRUE(answers.shown.empty());
}

TEST_F(PagecastDlgTest, BrowsedFolderLongerThanWindowsPathsFillsTheBoxAndReceivesThePages) {
    // A real folder deeper than Windows' 260 characters, then a path longer than Linux accepts.
    fs::path deep = dir.path();
    // Each step adds a separator and 60 letters, 61 characters. A start of 20 characters grows to
    // 81, 142, 203, 264 and stops at 325. Short components keep each name within the file system's
    // limit for a single name, so the folder can really be created.
    while (deep.string().size() <= 300)
        deep /= std::string(60, 'd');
    fs::create_directories(deep);
    // With the slash this is one character more than PATH_MAX. The chooser still reports success
    // with it, so the dialog itself has to turn it down.
    const std::wstring tooLong = L"/" + std::wstring(PATH_MAX, L'x');
    answers.answers = {Wide(deep), tooLong};
    Run([&](HWND dialog) {
        Press(dialog, IDC_BUTTON_BROWSE_OUTPUT);
        EXPECT_EQ(Text(dialog, IDC_EDIT_OUTPUT_DIR), Wide(deep));
        Press(dialog, IDC_BUTTON_BROWSE_OUTPUT);
        EXPECT_EQ(Text(dialog, IDC_EDIT_OUTPUT_DIR), Wide(deep)) << "left as it was";
        SetText(dialog, IDC_EDIT_SOURCE, Pdf());
        SetText(dialog, IDC_EDIT_DPI, L"10");
        Press(dialog, IDOK);
    });
    ASSERT_EQ(answers.shown.size(), 1u);
    EXPECT_EQ(answers.shown[0].text, L"转换完成");
    EXPECT_EQ(FileNames(deep), (std::vector<std::string>{"_001.jpg", "_002.jpg"}));
}

// What a person sees of the box after typing into the dialog, or what went wrong on the way.
struct Seen {
    // Empty when all went well. Failures are returned as text because the function runs on a
    // second thread, and the test thread does the checking.
    std::string problem;
    xinput::Picture box;
};

// Compared as a whole title, so it must match the dialog's caption exactly.
constexpr const char* kCaption = "Corvane Pagecast Tool V4";

// With real X events: a click into the source box (its centre in the template's dialog units,
// 131, 27 of 342 × 108), the path typed, Return; then the box is pictured and closed with Return
// and the dialog with Esc.
Seen TypeSourceAndPressReturn(const std::string& path, const std::string& boxCaption) {
    Seen seen;
    const xinput::Window dialog = xinput::WaitForWindow(kCaption);
    if (dialog.empty())
        return {"the dialog never showed; shown: " + xinput::ShownTitles(), {}};
    // Fractions make the click independent of the font's pixel size: in a window of 684 × 216 it
    // lands at 262, 54.
    xinput::ClickAt(dialog, 131.0 / 342, 27.0 / 108);
    xinput::Type(path);
    xinput::Press("Return");
    const xinput::Window box = xinput::WaitForWindow(boxCaption);
    if (box.empty()) {
        // Noted without returning, because the dialog must still be closed below or the test
        // thread would never leave DoModal.
        seen.problem = "no box \"" + boxCaption + "\"; shown: " + xinput::ShownTitles();
    } else {
        seen.box = xinput::SettledPicture(box);
        xinput::PressIn(box, "Return");
        if (!xinput::WaitUntilGone(boxCaption)) {
            seen.problem = "Return left the box open";
            xinput::PressIn(box, "Escape");
        }
    }
    // Tries Esc up to five times, waiting up to 20 seconds after each, since one key press may
    // arrive while the dialog can't take it.
    for (int attempt = 0; attempt < 5 && xinput::IsShown(kCaption); ++attempt) {
        xinput::PressIn(dialog, "Escape");
        xinput::WaitUntilGone(kCaption, std::chrono::seconds(20));
    }
    return seen;
}

TEST_F(PagecastDlgTest, PathTypedWithRealKeysShowsItsBoxAndOnlyTheFailureBoxHasAnIcon) {
    WriteFile((dir.path() / "notes.txt").string(), "not a document\n");
    struct Case {
        const char* what;
        fs::path typed;
        std::wstring text;
        std::string caption;
        UINT type;
        bool icon;
    };
    const Case cases[] = {
        {"a missing file", dir.path() / "missing.pdf", L"请选择需要转换的文件.", "温馨提示", MB_OK,
         false},
        {"a file the job refuses", dir.path() / "notes.txt", L"失败!", "错误", MB_OK | MB_ICONERROR,
         true},
    };
    // The boxes must really open here, or there would be no window to picture.
    answers.showOnScreen = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        answers.shown.clear();
        Seen seen;
        std::thread person;
        Run(
            [&](HWND) {
                // The hook only starts the thread and returns, so that the dialog can go on to
                // process the real key and pointer events. The references stay valid because the
                // thread is joined within the same loop pass.
                person = std::thread([&] { seen = TypeSourceAndPressReturn(c.typed, c.caption); });
            },
            false);
        // The join also makes it correct to read seen, which the other thread writes.
        person.join();
        EXPECT_EQ(seen.problem, "");
        ASSERT_EQ(answers.shown.size(), 1u);
        EXPECT_EQ(answers.shown[0].text, c.text);
        EXPECT_EQ(answers.shown[0].type, c.type);
        ASSERT_FALSE(seen.box.rgb.empty()) << "the box was pictured";
        // The error sign is a red disc of some thousand pixels; a box without an icon has none.
        const int red = seen.box.Count(xinput::IsRed);
        // The bounds lie far apart, so a few reddish pixels in a plain box or a somewhat smaller
        // sign don't change the verdict.
        if (c.icon)
            EXPECT_GT(red, 300);
        else
            EXPECT_LT(red, 30);
    }
}

TEST_F(PagecastDlgTest, EscTheExitButtonAndTheCloseBoxEndItWithCancel) {
    EXPECT_EQ(Run([](HWND) {}), IDCANCEL); // Esc
    // The script closes the dialog itself, so Run is told not to send Esc afterwards.
    EXPECT_EQ(Run([](HWND dialog) { Press(dialog, IDCANCEL); }, false), IDCANCEL);
    EXPECT_EQ(Run([](HWND dialog) { SendMessageW(dialog, WM_CLOSE, 0, 0); }, false), IDCANCEL);
}

} // namespace
