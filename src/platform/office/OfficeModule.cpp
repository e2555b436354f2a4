// The entry of the office servers' module, which the automation runtime loads on first use.
#include "platform/office/OfficeObjects.h"

#include <cwctype>
#include <string_view>

namespace {

// Ignores case, so "excel.APPLICATION" matches "Excel.Application". Equal lengths are settled
// first, which keeps b[i] in range.
bool SameProgId(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i])))
            return false;
    }
    return true;
}

} // namespace

extern "C" __attribute__((visibility("default"))) HRESULT
DllCreateAutomationObject(LPCWSTR progId, IDispatch** created) {
    using namespace platform::office;
    // Checked before SameProgId, whose string view would read through a null progId.
    if (progId == nullptr || created == nullptr)
        return E_INVALIDARG;
    *created = nullptr;
    // The caller expects an HRESULT, so an exception from starting a server is turned into one
    // here; the pointer was nulled beforehand for the failing paths.
    try {
        if (SameProgId(progId, L"Word.Application"))
            return CreateWordApplication(created);
        if (SameProgId(progId, L"Excel.Application"))
            return CreateExcelApplication(created);
        if (SameProgId(progId, L"Powerpoint.Application"))
            return CreatePowerPointApplication(created);
    } catch (...) {
        return CO_E_SERVER_EXEC_FAILURE;
    }
    return REGDB_E_CLASSNOTREG;
}
