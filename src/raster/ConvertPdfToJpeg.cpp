// SPDX-License-Identifier: AGPL-3.0-or-later
#include "raster/ConvertPdfToJpeg.h"

#include "platform/ghostscript/program/PdfOnly.h"
#include "platform/kernel/PathSeparator.h"
#include "platform/kernel/WinBase.h"
#include "raster/GhostscriptArguments.h"
#include "raster/GhostscriptMessages.h"
#include "raster/PictureDelivery.h"
#include "raster/RenderFolder.h"
#include "raster/WideToAnsi.h"

#include <ghostscript/gserrors.h>
#include <ghostscript/iapi.h>
#include <string>
#include <vector>

namespace {

// Owns one Ghostscript instance: exited and deleted on every path once it was created.
class GhostscriptInstance {
public:
    GhostscriptInstance() {
        if (gsapi_new_instance(&m_instance, nullptr) < 0)
            m_instance = nullptr;
    }
    ~GhostscriptInstance() {
        if (m_instance == nullptr)
            return;
        gsapi_exit(m_instance);
        gsapi_delete_instance(m_instance);
    }
    GhostscriptInstance(const GhostscriptInstance&) = delete;
    GhostscriptInstance& operator=(const GhostscriptInstance&) = delete;

    void* get() const { return m_instance; }

private:
    void* m_instance = nullptr;
};

// Ghostscript looks a relative name up in its library path (GS_LIB, -I) before the current
// folder, "./" or not, and reads a leading "%", "-", "@" or "|" as a device, a switch, an
// argument file or a pipe. An absolute path is none of these.
std::wstring AbsolutePath(const std::wstring& path) {
    if (!path.empty() && path[0] == kPathSeparator)
        return path;
    const DWORD needed = GetCurrentDirectoryW(0, nullptr);
    if (needed == 0)
        return {};
    std::vector<wchar_t> current(needed + 1, L'\0');
    if (GetCurrentDirectoryW(static_cast<DWORD>(current.size()), current.data()) == 0)
        return {};
    std::wstring absolute = current.data();
    if (absolute.empty() || absolute.back() != kPathSeparator)
        absolute += kPathSeparator;
    return absolute + path;
}

// The PDF as Ghostscript should be given it: its absolute path, or, when Ghostscript could not
// carry that byte for byte, a link to it with a plain name in the render folder. Empty when
// neither can be had.
std::string GhostscriptInput(const wchar_t* pdfPath, RenderFolder& folder) {
    const std::wstring absolute = AbsolutePath(pdfPath != nullptr ? pdfPath : L"");
    if (absolute.empty())
        return {};
    const std::string narrow = WideToAnsi(absolute.c_str());
    if (CarriedByGhostscript(narrow))
        return narrow;
    const std::wstring alias = folder.Alias(absolute);
    return alias.empty() ? std::string() : WideToAnsi(alias.c_str());
}

} // namespace

int ConvertPdfToJpeg(const wchar_t* pdfPath, const wchar_t* outputFolder, int dpi) {
    RenderFolder folder;
    if (!folder.Created())
        return kResultGhostscriptFailed;
    const std::string input = GhostscriptInput(pdfPath, folder);
    const GhostscriptArguments arguments =
        BuildGhostscriptArguments(input, WideToAnsi(folder.path().c_str()), dpi);
    for (const std::string& argument : arguments) {
        if (argument.empty() || !CarriedByGhostscript(argument))
            return kResultGhostscriptFailed;
    }
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));

    // Each picture leaves the render folder as soon as Ghostscript has gone on past its page.
    PictureDelivery delivery(folder, outputFolder != nullptr ? outputFolder : L"");
    GhostscriptMessages messages;
    messages.OnPageBegun([&delivery, &messages](int page) {
        if (messages.PageNotDrawn())
            delivery.Stop();
        delivery.PageBegun(page);
    });
    int code = 0;
    {
        GhostscriptInstance instance;
        if (instance.get() == nullptr)
            return kResultNoGhostscriptInstance;
        messages.Route(instance.get());
        // What it is given is rendered as a PDF, or not at all: Ghostscript would run a
        // PostScript program under the name, page size and page procedures included.
        platform::ghostscript::AcceptOnlyPdf(instance.get());
        code = gsapi_init_with_args(instance.get(), static_cast<int>(argv.size()), argv.data());
    } // exited and deleted here, so the last picture is closed before it is moved
    messages.Finish();

    // Pictures written stay, whatever the outcome; only whole ones count.
    if (messages.PageNotDrawn())
        delivery.Stop();
    delivery.Finish();
    const bool rendered = code == 0 || code == gs_error_Quit;
    const bool everyPage = messages.EveryPageAnnounced() && !messages.PageNotDrawn() &&
                           delivery.Delivered() == messages.DocumentPages();
    return rendered && everyPage && delivery.AllWhole() ? 0 : kResultGhostscriptFailed;
}
