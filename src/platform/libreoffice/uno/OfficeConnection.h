// SPDX-License-Identifier: AGPL-3.0-or-later
// The UNO connection to a LibreOffice of ours, over its control pipe in its private pipes' folder
// (see ControlPipe.h). UNO's own pipe connector looks for pipes in the shared /tmp alone, where
// another account could answer in LibreOffice's place: we connect the socket ourselves, through
// the held folder, and hand the connection to a bridge.
#pragma once

#include "platform/libreoffice/process/ControlPipe.h"

#include <com/sun/star/uno/XComponentContext.hpp>
#include <string>

namespace platform::office {

// LibreOffice's component context, reached over the control pipe of that name in the folder.
// Throws NoConnectException while nobody listens there yet.
com::sun::star::uno::Reference<com::sun::star::uno::XComponentContext>
ConnectToOffice(const ControlPipeFolder& pipes, const std::string& pipeName);

} // namespace platform::office
