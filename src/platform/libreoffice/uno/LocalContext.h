// SPDX-License-Identifier: AGPL-3.0-or-later
// The process's own UNO environment, through which it reaches LibreOffices.
#pragma once

#include <com/sun/star/uno/XComponentContext.hpp>

namespace platform::office {

// Made once and kept to the end: tearing it down while LibreOffice's bridge threads may still run
// is not safe.
com::sun::star::uno::Reference<com::sun::star::uno::XComponentContext> LocalContext();

} // namespace platform::office
