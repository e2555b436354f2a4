// SPDX-License-Identifier: AGPL-3.0-or-later
// The settings of a LibreOffice profile that keep a document from reaching outside itself.
#pragma once

#include <com/sun/star/uno/XComponentContext.hpp>

namespace platform::office {

// Linked pictures, sections, OLE objects and external data are never fetched or read, and
// macros are disabled, in the running LibreOffice and in its profile from now on. False when
// any of it could not be set: the LibreOffice must then not be used.
bool LockDownProfile(
    const com::sun::star::uno::Reference<com::sun::star::uno::XComponentContext>& context);

// True when every one of those settings still holds in the running LibreOffice; for one that ran
// documents before.
bool ProfileStaysLockedDown(
    const com::sun::star::uno::Reference<com::sun::star::uno::XComponentContext>& context);

} // namespace platform::office
