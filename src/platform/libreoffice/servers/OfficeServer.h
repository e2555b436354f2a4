// SPDX-License-Identifier: AGPL-3.0-or-later
// One office application as an automation server: its member numbers and what each takes, read
// by one implementation of the application, its document collection and its documents.
#pragma once

#include "platform/libreoffice/servers/OfficeObjects.h"

#include <initializer_list>
#include <vector>

namespace platform::office {

// The arguments a member takes: how many, and which must be integers (booleans included) or
// texts when they are given. A member's first argument is its file name where it has one.
struct MemberArguments {
    std::size_t minimum;
    std::size_t maximum;
    std::vector<std::size_t> integers;
    std::vector<std::size_t> texts;
};

struct OfficeServerDescription {
    std::vector<DISPID> settings; // properties put once, with one integer or boolean value
    DISPID collection;            // the document collection, a property get
    DISPID quit;
    MemberArguments quitArguments;
    DISPID open;
    MemberArguments openArguments;
    FilterTest family; // which import filters make a document of this application
    DISPID saveAs;
    MemberArguments saveAsArguments;
    LONG pdfFormat; // the file format number that saves a PDF
    const char* pdfExportFilter;
    DISPID close;
    MemberArguments closeArguments;
};

// Starts LibreOffice and gives the application object; CO_E_SERVER_EXEC_FAILURE when it cannot.
HRESULT CreateOfficeApplication(const OfficeServerDescription& server, IDispatch** created);

} // namespace platform::office
