#include "job/ResultMeaning.h"

#include "job/ConvertDocument.h"

namespace {

struct ResultMeaning {
    int result;
    const wchar_t* meaning;
};

// The job's own codes, and those it passes on from the exporters and the rasteriser.
constexpr ResultMeaning kResultMeanings[] = {
    {0, L"success"},
    {1, L"Ghostscript would not create an instance"},
    {2, L"Ghostscript could not render the PDF (damaged, not a PDF, or no page written)"},
    {kResultSourceMissing, L"the source does not exist"},
    {kResultOutputFolderMissing, L"the output folder is not an existing folder"},
    {kResultDpiOutOfRange, L"the DPI is outside 1 to 1024"},
    {-1, L"unrecognised source kind, a PDF source without pictures wanted, or the office export "
         L"failed"},
    {-3, L"a path given to the Word exporter was absent"},
    {-4, L"nothing exists at the source path given to the Word exporter"},
};

} // namespace

const wchar_t* DescribeResult(int result) {
    for (const auto& entry : kResultMeanings) {
        if (entry.result == result)
            return entry.meaning;
    }
    return L"an unknown result";
}
