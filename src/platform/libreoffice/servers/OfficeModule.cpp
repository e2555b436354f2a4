// SPDX-License-Identifier: AGPL-3.0-or-later
// The entry of the office servers' module, which the automation runtime loads on first use.
#include "platform/com/ComObjects.h"
#include "platform/com/OfficeModuleEntries.h"
#include "platform/com/OfficeProgIds.h"
#include "platform/kernel/Termination.h"
#include "platform/libreoffice/servers/OfficeObjects.h"

#include <type_traits>

// Two entry points with C linkage and default visibility, so that a loader can look them up by
// plain name. One passes the termination registry on to this module; the other picks the
// application by its ProgID.
extern "C" __attribute__((visibility("default"))) void
DllUseTerminationRegistry(const platform::TerminationRegistry* registry) {
    platform::UseTerminationRegistry(registry);
}

extern "C" __attribute__((visibility("default"))) HRESULT
DllCreateAutomationObject(LPCWSTR progId, IDispatch** created) {
    using namespace platform::office;
    using platform::SameProgId;
    if (progId == nullptr || created == nullptr)
        return E_INVALIDARG;
    *created = nullptr;
    // Exceptions stop here and become an HRESULT, since a caller across the C interface expects
    // only a return value.
    try {
        if (SameProgId(progId, platform::kWordProgId))
            return CreateWordApplication(created);
        if (SameProgId(progId, platform::kExcelProgId))
            return CreateExcelApplication(created);
        if (SameProgId(progId, platform::kPowerPointProgId))
            return CreatePowerPointApplication(created);
    } catch (...) {
        return CO_E_SERVER_EXEC_FAILURE;
    }
    return REGDB_E_CLASSNOTREG;
}

// A symbol looked up by name carries no type, so a signature that drifts from the declared entry
// types must fail the build.
static_assert(std::is_same_v<decltype(&DllUseTerminationRegistry), OfficeModuleTermination>);
static_assert(std::is_same_v<decltype(&DllCreateAutomationObject), OfficeModuleEntry>);
