// SPDX-License-Identifier: AGPL-3.0-or-later
#include "job/ResultMeaning.h"

#include "job/ConvertDocument.h"
#include "office/OfficeExporters.h"
#include "raster/ConvertPdfToJpeg.h"

namespace {

// One row of the lookup table: rows are constexpr, so a code and its text are both fixed at
// compile time.
struct ResultMeaning {
    int result;
    // Points at a string literal, which lives as long as the program, so callers may keep the
    // pointer and must not free it.
    const wchar_t* meaning;
};

// The job's own codes, and those it passes on from the exporters and the rasteriser.
constexpr ResultMeaning kResultMeanings[] = {
    {0, L"success"},
    {kResultNoGhostscriptInstance, L"Ghostscript would not create an instance"},
    {kResultGhostscriptFailed,
     L"Ghostscript could not render the PDF whole (damaged, not a PDF, a page not drawn, or past "
     L"a limit of PAGECAST_RENDER_TIMEOUT, _PAGE_TIMEOUT, _MEGAPIXELS, _MEGABYTES or _MEMORY)"},
    {kResultSourceMissing, L"the source does not exist"},
    {kResultOutputFolderMissing, L"the output folder is not an existing folder"},
    {kResultDpiOutOfRange, L"the DPI is outside 1 to 1024"},
    {kResultNotConverted,
     L"unrecognised source kind, a PDF source without pictures wanted, or the office export "
     L"failed"},
    {kResultWordPathAbsent, L"a path given to the Word exporter was absent"},
    {kResultWordSourceMissing, L"nothing exists at the source path given to the Word exporter"},
};

} // namespace

// Walks the table from the top and returns the first match, so 0 stops at the first row. Codes
// from the job, exporters and rasteriser share one number space: a repeated value would get the
// earlier row's text.
const wchar_t* DescribeResult(int result) {
    for (const auto& entry : kResultMeanings) {
        if (entry.result == result)
            return entry.meaning;
    }
    // A code without a row still gets text, so the result is never null.
    return L"an unknown result";
}
