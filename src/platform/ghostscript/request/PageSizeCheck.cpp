// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/ghostscript/request/PageSizeCheck.h"

namespace platform::ghostscript {

std::string PageSizeCheckProgram(unsigned long long pixels) {
    // BeginPage runs once the device has its new size, before the page is drawn. A document
    // cannot undo it: the PDF interpreter runs no PostScript of the document's. The device's
    // size when the check is set is Ghostscript's default paper, which it takes again between
    // pages: that size is let through, so that a low limit refuses pages, not the paper.
    return "currentdevice getdeviceprops >> /HWSize get aload pop /PagecastPaperHeight exch def "
           "/PagecastPaperWidth exch def "
           "<< /BeginPage { pop currentdevice getdeviceprops >> /HWSize get aload pop "
           "2 copy PagecastPaperHeight eq exch PagecastPaperWidth eq and { pop pop } { "
           "2 copy mul " +
           std::to_string(pixels) +
           " gt { (   **** Error: a page of ) print exch =only ( x ) print =only "
           "( pixels is larger than PAGECAST_RENDER_MEGAPIXELS allows.\\n) print flush "
           "/BeginPage cvx /limitcheck signalerror } { pop pop } ifelse } ifelse } bind >> "
           "setpagedevice";
}

std::vector<std::string> WithPageSizeCheck(const GhostscriptRequest& request,
                                           unsigned long long pixels) {
    if (pixels == 0)
        return request.arguments;
    std::vector<std::string> checked;
    bool inserted = false;
    for (std::size_t i = 0; i < request.arguments.size(); ++i) {
        if (request.IsDocument(i) && !inserted) {
            checked.insert(checked.end(), {"-c", PageSizeCheckProgram(pixels), "-f"});
            inserted = true;
        }
        checked.push_back(request.arguments[i]);
    }
    return checked;
}

} // namespace platform::ghostscript
