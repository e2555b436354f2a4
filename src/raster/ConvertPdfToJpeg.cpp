#include "raster/ConvertPdfToJpeg.h"

#include "platform/Confinement.h"
#include "raster/GhostscriptArguments.h"
#include "raster/GhostscriptMessages.h"
#include "raster/PageWritten.h"

#include <ghostscript/gserrors.h>
#include <ghostscript/iapi.h>
#include <string>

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

} // namespace

int ConvertPdfToJpeg(const wchar_t* pdfPath, const wchar_t* outputFolder, int dpi) {
    GhostscriptArguments arguments = BuildGhostscriptArguments(pdfPath, outputFolder, dpi);
    char* argv[kGhostscriptArgumentCount];
    for (int i = 0; i < kGhostscriptArgumentCount; ++i)
        argv[i] = arguments[static_cast<std::size_t>(i)].data();

    // Ghostscript reports success for a PDF cut off before its catalogue, having written
    // nothing: the first picture tells whether it rendered anything at all.
    const FileSnapshot firstPage(std::wstring(outputFolder != nullptr ? outputFolder : L"") +
                                 L"_001.jpg");

    int code = 0;
    {
        GhostscriptInstance instance;
        if (instance.get() == nullptr)
            return kResultNoGhostscriptInstance;
        RouteGhostscriptMessages(instance.get());
        // The document is hostile until proven otherwise: what it could make Ghostscript do
        // stays within its own PDF and the output folder.
        ConfineGhostscriptTo(pdfPath, outputFolder);
        code = gsapi_init_with_args(instance.get(), kGhostscriptArgumentCount, argv);
    } // exited and deleted here, so every picture is closed before it is looked at
    const bool rendered = code == 0 || code == gs_error_Quit;
    return rendered && firstPage.WrittenSince() ? 0 : kResultGhostscriptFailed;
}
