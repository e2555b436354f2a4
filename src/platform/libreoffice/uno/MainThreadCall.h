// SPDX-License-Identifier: AGPL-3.0-or-later
// Calls into LibreOffice made on its main thread, as its own command-line conversion makes them.
#pragma once

#include <com/sun/star/uno/XComponentContext.hpp>
#include <functional>

namespace platform::office {

// Runs the work so that every call it makes into LibreOffice is carried out on LibreOffice's
// main thread: LibreOffice calls back into this process from there, and calls made from within
// that callback run on the calling thread of LibreOffice. Some documents (comments holding
// pictures, for one) make LibreOffice build windows while they are loaded, which it cannot do
// on the thread of a remote call. Rethrows what the work threw; throws DisposedException when
// LibreOffice ends first, as `ended` tells.
void CallOnMainThread(
    const com::sun::star::uno::Reference<com::sun::star::uno::XComponentContext>& remote,
    const std::function<void()>& work, const std::function<bool()>& ended);

} // namespace platform::office
