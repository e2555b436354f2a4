// SPDX-License-Identifier: AGPL-3.0-or-later
// One node of LibreOffice's configuration, opened for changes.
#pragma once

#include <com/sun/star/container/XNameReplace.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>

namespace platform::office {

// The node at the path (such as "/org.openoffice.Setup/Product"), whose settings are read and
// replaced by name; throws when it cannot be opened.
com::sun::star::uno::Reference<com::sun::star::container::XNameReplace> OpenForChanges(
    const com::sun::star::uno::Reference<com::sun::star::lang::XMultiServiceFactory>& provider,
    const char* path);

// Writes the node's changes to the running LibreOffice's profile.
void Commit(const com::sun::star::uno::Reference<com::sun::star::container::XNameReplace>& node);

} // namespace platform::office
