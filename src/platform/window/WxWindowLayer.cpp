// SPDX-License-Identifier: AGPL-3.0-or-later
// The window layer on wxWidgets (GTK 3): dialogs built from their templates, their controls, the
// toolkit's message box, file dialog and folder browser.
#include "platform/user/WinUser.h"
#include "platform/user/WindowLayer.h"
#include "platform/user/WindowStyles.h"

#include <clocale>
#include <cstdlib>
#include <map>
#include <type_traits>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/iconbndl.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/msgdlg.h>
#include <wx/mstream.h>
#include <wx/settings.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/translation.h>
#include <wx/uilocale.h>
#include <wx/utils.h>

namespace platform::window {
namespace {

// Shows dialog templates as wxWidgets windows and answers the framework's calls on them.
// RunModalDialog builds a TemplateDialog, lets the host fill its controls, runs the modal loop and
// returns the result that End stored. Toolkit events inside the dialog become commands to the
// host, and the host's calls come back with an HWND, which is simply the wxWindow pointer cast by
// these helpers. Start must have succeeded before a window is made, because it creates the
// application object, opens the display and registers the image formats that icons need.
HWND ToHwnd(wxWindow* window) {
    return reinterpret_cast<HWND>(window);
}
wxWindow* ToWindow(HWND hwnd) {
    return reinterpret_cast<wxWindow*>(hwnd);
}
wxString ToWx(const std::wstring& text) {
    return wxString(text.c_str());
}
std::wstring FromWx(const wxString& text) {
    return text.ToStdWstring();
}

// Windows lays out dialogs in dialog units: a quarter of the dialog font's average character
// width across, an eighth of its height down.
class DialogUnits {
public:
    // Measures the window's current font, so the font must be set before this is built.
    explicit DialogUnits(wxWindow* window) {
        wxClientDC dc(window);
        dc.SetFont(window->GetFont());
        wxCoord width = 0, height = 0;
        dc.GetTextExtent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", &width, &height);
        // The 52 letters divided by 26 give twice the average width, and adding 1 before halving
        // rounds it. A width of 364 gives 14, then 15 / 2 = 7.
        m_baseX = (width / 26 + 1) / 2;
        m_baseY = height;
    }
    // Adding half the divisor rounds to the nearest pixel: with a base of 7, 50 units are (350 +
    // 2) / 4 = 88.
    int X(int units) const { return (units * m_baseX + 2) / 4; }
    int Y(int units) const { return (units * m_baseY + 4) / 8; }

private:
    int m_baseX;
    int m_baseY;
};

// One dialog on the screen: its host, its controls by id and the result of its modal run. The host
// is held by reference and must outlive the window. The controls are children of the window, which
// deletes them with itself.
class TemplateDialog : public wxDialog {
public:
    TemplateDialog(const DialogTemplate& dialog, DialogHost& host)
        : wxDialog(nullptr, wxID_ANY, ToWx(dialog.caption), wxDefaultPosition, wxDefaultSize,
                   Style(dialog)),
          m_host(host) {
        // "MS Shell Dlg" stands for the system's dialog font, at the template's size.
        wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
        // A template without a positive point size keeps the system font's own size.
        font.SetPointSize(dialog.pointSize > 0 ? dialog.pointSize : font.GetPointSize());
        SetFont(font);
        // Comes after SetFont, since the units are measured with the dialog's font, and before the
        // sizes and controls that are computed from them.
        const DialogUnits units(this);
        SetClientSize(units.X(dialog.cx), units.Y(dialog.cy));
        for (const DialogItemTemplate& item : dialog.items)
            CreateControl(item, units);

        // Command events climb from a control to its parent, so one binding serves all the
        // buttons. The event isn't skipped, which keeps wxDialog's own handling of standard button
        // ids from closing the window.
        Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) { Command(event.GetId()); });
        Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) { Command(event.GetId()); });
        // The hook sees a key before the focused control does. Escape stops here; other keys must
        // be skipped, or typing would not reach the edit controls.
        Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
            if (event.GetKeyCode() == WXK_ESCAPE)
                Command(IDCANCEL_ID);
            else
                event.Skip();
        });
        // The close box only sends the cancel command. The window stays open until the host
        // answers it with EndDialog.
        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Command(IDCANCEL_ID); });
        // A paint handler has to create a wxPaintDC even when it draws nothing. A host that paints
        // does so through BeginPaint; otherwise one is made here.
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            if (!m_host.HostPaint() && m_paintDc == nullptr)
                wxPaintDC dc(this); // the default painting: the toolkit draws the controls
        });
    }

    static constexpr int IDCANCEL_ID = 2;

    DialogHost& host() { return m_host; }
    // Null for an unknown id, and for controls whose template id is not positive, which are never
    // entered in the map.
    HWND Item(int id) {
        const auto found = m_items.find(id);
        return found == m_items.end() ? nullptr : ToHwnd(found->second);
    }
    // The first end of the modal run decides its result.
    void End(INT_PTR result) {
        if (m_ended)
            return;
        m_ended = true;
        m_result = result;
        if (IsModal())
            EndModal(static_cast<int>(result));
    }
    // Read in place of ShowModal's return value, which is an int and could cut an INT_PTR short.
    INT_PTR Result() const { return m_result; }
    // Set from BeginPaint to EndPaint, null at other times.
    wxPaintDC* m_paintDc = nullptr;

private:
    static long Style(const DialogTemplate& dialog) {
        // Caption and close box are given to every dialog, whatever the template's style says.
        long style = wxCAPTION | wxCLOSE_BOX;
        if ((dialog.style & WS_SYSMENU) != 0)
            style |= wxSYSTEM_MENU;
        if ((dialog.style & DS_SYSMODAL) != 0)
            style |= wxSTAY_ON_TOP;
        return style;
    }

    void Command(int id) {
        // Controls without a positive template id get a negative one from the toolkit; their
        // events are dropped here.
        if (id > 0)
            m_host.HostCommand(id, BN_CLICKED);
    }

    // Picks the toolkit's control from the window class first and the type bits second, then
    // records it for Item and for the initial focus.
    void CreateControl(const DialogItemTemplate& item, const DialogUnits& units) {
        const wxPoint position(units.X(item.x), units.Y(item.y));
        // A height that rounds to 0, as a thin line may have, is raised to one pixel.
        const wxSize size(units.X(item.cx), std::max(1, units.Y(item.cy)));
        const int id = item.id > 0 ? item.id : wxID_ANY;
        wxWindow* control = nullptr;
        if (item.windowClass == L"Button") {
            const DWORD type = item.style & BS_TYPEMASK;
            if (type == BS_AUTOCHECKBOX) {
                // GTK draws a check box no smaller than its indicator and label need.
                auto* check = new wxCheckBox(this, id, ToWx(item.text), position);
                const wxSize best = check->GetBestSize();
                // Each side takes the larger of template and best size: 80 by 10 with a best size
                // of 70 by 20 becomes 80 by 20.
                check->SetSize(std::max(size.x, best.x), std::max(size.y, best.y));
                control = check;
            } else {
                auto* button = new wxButton(this, id, ToWx(item.text), position, size);
                // This is also the button that Key presses for Enter, through GetDefaultItem.
                if (type == BS_DEFPUSHBUTTON)
                    button->SetDefault();
                control = button;
            }
        } else if (item.windowClass == L"Edit") {
            const long style = (item.style & WS_BORDER) != 0 ? 0 : wxBORDER_NONE;
            control = new wxTextCtrl(this, id, ToWx(item.text), position, size, style);
        } else if ((item.style & SS_TYPEMASK) == SS_ETCHEDFRAME) {
            control = new wxStaticLine(this, id, position, size, wxLI_HORIZONTAL);
        } else {
            // What is neither a button, an edit nor an etched line ends up here, so an unknown
            // class still shows its text.
            control = new wxStaticText(this, id, ToWx(item.text), position, size);
        }
        // When two items share an id, the later one in the template is the one that Item finds.
        if (item.id > 0)
            m_items[item.id] = control;
        // Template order decides: only the first control with WS_TABSTOP is kept, for
        // RunModalDialog to focus.
        if ((item.style & WS_TABSTOP) != 0 && m_firstTabStop == nullptr)
            m_firstTabStop = control;
    }

public:
    wxWindow* m_firstTabStop = nullptr;

private:
    DialogHost& m_host;
    std::map<int, wxWindow*> m_items;
    // Cancel is the result until End stores another.
    INT_PTR m_result = IDCANCEL_ID;
    bool m_ended = false;
};

// Walks up the parents, so a control's handle leads to its dialog just as the dialog's own does.
// Null when the handle is null or no ancestor is a TemplateDialog.
TemplateDialog* DialogOf(HWND hwnd) {
    for (wxWindow* window = ToWindow(hwnd); window != nullptr; window = window->GetParent()) {
        if (auto* dialog = dynamic_cast<TemplateDialog*>(window))
            return dialog;
    }
    return nullptr;
}

// The stream reads the caller's bytes in place, so they need to stay valid only until the bundle
// is built.
wxIconBundle IconsFrom(std::string_view file) {
    wxMemoryInputStream stream(file.data(), file.size());
    return wxIconBundle(stream, wxBITMAP_TYPE_ICO);
}

// The stock texts of the toolkit (OK, Cancel, Open, the file chooser's title) in the system's
// language, as Windows shows its own buttons in the language of the system.
void UseSystemLanguage() {
    wxUILocale::UseDefault();
    // Numbers are read and written the same way in both modes: only the texts follow the
    // locale.
    std::setlocale(LC_NUMERIC, "C");
    // Set takes ownership of the object, so it is not deleted here.
    auto* translations = new wxTranslations;
    wxTranslations::Set(translations);
    translations->AddStdCatalog();
}

// The framework's filter, "name|patterns|...||", as the toolkit's wildcard "name|patterns|...".
wxString Wildcard(const std::wstring& filter) {
    std::wstring wildcard = filter;
    // Only bars at the end go: "PDF files|*.pdf||" becomes "PDF files|*.pdf", while those between
    // name and pattern stay.
    while (!wildcard.empty() && wildcard.back() == L'|')
        wildcard.pop_back();
    return ToWx(wildcard);
}

class WxWindowLayer final : public WindowLayer {
public:
    bool Start(std::string& reason) override {
        const char* x11 = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        // One display variable is enough, and one that is set but empty counts as unset. Testing
        // this first gives a clear reason before the toolkit is touched.
        if ((x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0')) {
            reason = "there is no display (DISPLAY is not set)";
            return false;
        }
        // Static and writable, because the toolkit takes the count by reference and may look at
        // the strings after this call.
        static int argc = 1;
        static char name[] = "pagecast";
        static char* argv[] = {name, nullptr};
        // Must be set before wxEntryStart, which works on this instance and takes charge of it. No
        // main loop is started; events are handled in the modal runs.
        wxApp::SetInstance(new wxApp);
        if (!wxEntryStart(argc, argv)) {
            reason = "the display cannot be opened";
            return false;
        }
        wxInitAllImageHandlers();
        UseSystemLanguage();
        return true;
    }

    // Blocks until the dialog ends. The host is called in a fixed order: HostInitDialog before the
    // window is visible, HostShown inside the loop, HostDestroyed after it.
    INT_PTR RunModalDialog(const DialogTemplate& dialog, DialogHost& host) override {
        auto* window = new TemplateDialog(dialog, host);
        // Nonzero asks for the focus to go to the first tab stop; with zero the focus is left
        // where the host put it.
        const BOOL focusFirst = host.HostInitDialog(ToHwnd(window));
        window->CentreOnScreen();
        if (focusFirst && window->m_firstTabStop != nullptr)
            window->m_firstTabStop->SetFocus();
        // Queued rather than called, so it runs once ShowModal below is handling events.
        window->CallAfter([&host] { host.HostShown(); });
        window->ShowModal();
        const INT_PTR result = window->Result();
        host.HostDestroyed();
        window->Destroy();
        // Destroy only puts a top-level window on a list that is emptied at idle time. With no
        // main loop running, this call does the deletion now.
        wxTheApp->ProcessIdle();
        return result;
    }

    void EndDialog(HWND dialog, INT_PTR result) override {
        if (TemplateDialog* window = DialogOf(dialog))
            window->End(result);
    }

    DialogHost* HostOf(HWND dialog) override {
        // Matches the dialog itself and, unlike DialogOf, does not climb from a control.
        auto* window = dynamic_cast<TemplateDialog*>(ToWindow(dialog));
        return window != nullptr ? &window->host() : nullptr;
    }

    HWND GetDlgItem(HWND dialog, int id) override {
        auto* window = dynamic_cast<TemplateDialog*>(ToWindow(dialog));
        return window != nullptr ? window->Item(id) : nullptr;
    }

    void SetText(HWND window, const std::wstring& text) override {
        // ChangeValue raises no text event, where SetValue would.
        if (auto* edit = dynamic_cast<wxTextCtrl*>(ToWindow(window)))
            edit->ChangeValue(ToWx(text));
        else
            ToWindow(window)->SetLabel(ToWx(text));
    }

    std::wstring GetText(HWND window) override {
        if (auto* edit = dynamic_cast<wxTextCtrl*>(ToWindow(window)))
            return FromWx(edit->GetValue());
        return FromWx(ToWindow(window)->GetLabel());
    }

    void SetCheck(HWND button, int state) override {
        if (auto* check = dynamic_cast<wxCheckBox*>(ToWindow(button)))
            check->SetValue(state != 0);
    }

    int GetCheck(HWND button) override {
        auto* check = dynamic_cast<wxCheckBox*>(ToWindow(button));
        return check != nullptr && check->GetValue() ? 1 : 0;
    }

    void Click(HWND button) override {
        wxWindow* window = ToWindow(button);
        if (auto* check = dynamic_cast<wxCheckBox*>(window)) {
            // SetValue raises no event, so the click is completed by hand. The state changes
            // first, so that the host's handler already reads the new one through GetCheck.
            check->SetValue(!check->GetValue());
            wxCommandEvent event(wxEVT_CHECKBOX, check->GetId());
            event.SetEventObject(check);
            event.SetInt(check->GetValue() ? 1 : 0);
            check->ProcessWindowEvent(event);
        } else if (dynamic_cast<wxButton*>(window) != nullptr) {
            wxCommandEvent event(wxEVT_BUTTON, window->GetId());
            event.SetEventObject(window);
            // Handled before this returns: the host's command has run by the time Click comes
            // back.
            window->ProcessWindowEvent(event);
        }
    }

    // Esc and Enter reach the dialog as the dialog manager sends them: the cancel command, and
    // a press of the default button.
    void Key(HWND window, UINT virtualKey) override {
        TemplateDialog* dialog = DialogOf(window);
        if (dialog == nullptr)
            return;
        if (virtualKey == VK_ESCAPE) {
            wxKeyEvent event(wxEVT_CHAR_HOOK);
            event.m_keyCode = WXK_ESCAPE;
            event.SetEventObject(ToWindow(window));
            // Takes the same way as a real key, up to the dialog's hook, which turns it into the
            // cancel command.
            ToWindow(window)->ProcessWindowEvent(event);
        } else if (virtualKey == VK_RETURN) {
            if (wxWindow* button = dialog->GetDefaultItem())
                Click(ToHwnd(button));
        }
    }

    void Close(HWND window) override {
        // Raises the close event bound in TemplateDialog, so this too ends as a cancel command and
        // not as a closed window.
        if (TemplateDialog* dialog = DialogOf(window))
            dialog->Close();
    }

    // The big or small flag is not needed: the bundle carries the sizes in the file and the
    // toolkit chooses. An empty file leaves the present icon alone.
    void SetIcon(HWND window, bool, std::string_view iconFile) override {
        auto* dialog = dynamic_cast<wxTopLevelWindow*>(ToWindow(window));
        if (dialog != nullptr && !iconFile.empty())
            dialog->SetIcons(IconsFrom(iconFile));
    }

    bool IsIconic(HWND window) override {
        auto* dialog = dynamic_cast<wxTopLevelWindow*>(ToWindow(window));
        return dialog != nullptr && dialog->IsIconized();
    }

    RECT ClientRect(HWND window) override {
        const wxSize size = ToWindow(window)->GetClientSize();
        return RECT{0, 0, size.x, size.y};
    }

    bool IsTopmost(HWND window) override { return ToWindow(window)->HasFlag(wxSTAY_ON_TOP); }

    HDC BeginPaint(HWND window) override {
        TemplateDialog* dialog = DialogOf(window);
        // One painting at a time: a second BeginPaint before EndPaint gets null.
        if (dialog == nullptr || dialog->m_paintDc != nullptr)
            return nullptr;
        dialog->m_paintDc = new wxPaintDC(dialog);
        return reinterpret_cast<HDC>(dialog->m_paintDc);
    }

    void EndPaint(HWND window, HDC dc) override {
        TemplateDialog* dialog = DialogOf(window);
        // Only the context that BeginPaint gave out is released; another handle leaves the open
        // painting as it is.
        if (dialog != nullptr && reinterpret_cast<HDC>(dialog->m_paintDc) == dc) {
            delete dialog->m_paintDc;
            dialog->m_paintDc = nullptr;
        }
    }

    void DrawIcon(HDC dc, int x, int y, std::string_view iconFile) override {
        if (dc == nullptr || iconFile.empty())
            return;
        const wxIcon icon = IconsFrom(iconFile).GetIcon(IconSize());
        if (icon.IsOk())
            reinterpret_cast<wxDC*>(dc)->DrawIcon(icon, x, y);
    }

    int IconSize() override { return 32; }

    // These calls nest: the cursor returns to normal only after as many ends as begins.
    void BeginWaitCursor() override { wxBeginBusyCursor(); }
    void EndWaitCursor() override { wxEndBusyCursor(); }
    bool WaitCursorShown() override { return wxIsBusy(); }

    int MessageBox(HWND owner, const std::wstring& text, const std::wstring& caption,
                   UINT type) override {
        // GTK's own message box draws no icon: a box that carries one is drawn by the toolkit's
        // generic dialog, which lays it out as Windows does, icon to the left of the text.
        if ((type & MB_ICONERROR) != 0) {
            wxGenericMessageDialog box(ToWindow(owner), ToWx(text), ToWx(caption),
                                       wxOK | wxICON_ERROR);
            box.ShowModal();
        } else {
            wxMessageDialog box(ToWindow(owner), ToWx(text), ToWx(caption), wxOK | wxICON_NONE);
            box.ShowModal();
        }
        return 1; // IDOK: the only button
    }

    bool ChooseFile(HWND owner, const std::wstring& filter, DWORD, std::wstring& path) override {
        // The toolkit's own default title is never translated; its catalogs translate this one.
        wxFileDialog dialog(ToWindow(owner), wxGetTranslation("Open File"), wxEmptyString,
                            wxEmptyString, Wildcard(filter), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        // On cancel the caller's path is left as it was.
        if (dialog.ShowModal() != wxID_OK)
            return false;
        path = FromWx(dialog.GetPath());
        return true;
    }

    bool ChooseFolder(HWND owner, const std::wstring& title, std::wstring& path) override {
        wxDirDialog dialog(ToWindow(owner), ToWx(title), wxEmptyString, wxDD_DIR_MUST_EXIST);
        if (dialog.ShowModal() != wxID_OK)
            return false;
        path = FromWx(dialog.GetPath());
        return true;
    }
};

} // namespace
} // namespace platform::window

// C linkage keeps the exported name plain, so the loader can find it by kWindowModuleEntry. The
// layer is made on the first call and belongs to the module; callers must not delete it.
extern "C" __attribute__((visibility("default"))) platform::WindowLayer* PagecastWindowLayer() {
    static platform::window::WxWindowLayer layer;
    return &layer;
}
// The loader casts an untyped address to WindowModuleEntry, which no compiler can check there, so
// a changed signature is caught here.
static_assert(std::is_same_v<decltype(&PagecastWindowLayer), WindowModuleEntry>);
