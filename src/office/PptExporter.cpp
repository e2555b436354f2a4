#include "office/OfficeExporters.h"

// Not connected to an office application yet: every export fails without touching anything.
int ConvertPptToPdf(const wchar_t*, const wchar_t*) {
    return -1;
}
