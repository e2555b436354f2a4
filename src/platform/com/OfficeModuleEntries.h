// SPDX-License-Identifier: AGPL-3.0-or-later
// The office servers' module: its file, and the entries the automation runtime looks up in it
// when the first office application object is created, by name and type. Declared once, for the
// runtime that loads the module and the module, which holds its entries to these types.
#pragma once

#include "platform/com/OleAuto.h"
#include "platform/kernel/Termination.h"

// Beside the executable, so that a program that never needs the servers never loads them.
inline constexpr const char* kOfficeModule = "pagecast-office.so";

// The module's cleanups join the program's, which run when the process is told to end.
using OfficeModuleTermination = void (*)(const platform::TerminationRegistry* registry);
inline constexpr const char* kOfficeModuleTermination = "DllUseTerminationRegistry";

// Creates the application object of the ProgID: S_OK, REGDB_E_CLASSNOTREG for one the module does
// not serve, CO_E_SERVER_EXEC_FAILURE when it cannot be made.
using OfficeModuleEntry = HRESULT (*)(LPCWSTR progId, IDispatch** created);
inline constexpr const char* kOfficeModuleEntry = "DllCreateAutomationObject";
