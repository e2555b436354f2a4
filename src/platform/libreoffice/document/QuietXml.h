// SPDX-License-Identifier: AGPL-3.0-or-later
// libxml2 reports what it cannot read of a part to standard error unless told otherwise; the
// check says what it refuses in its own words (and traces), so the library's lines go nowhere.
#pragma once

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

namespace platform::office {

// Sets the parser's handlers of a context's SAX callbacks so that its errors and warnings go
// nowhere.
void SilenceParser(xmlSAXHandler& handler);

// While it lives, the errors libxml2 raises outside any parser's context (an encoding that cannot
// be converted, a failed allocation) go nowhere in this thread; the previous handlers return when
// it ends.
class QuietXml {
public:
    QuietXml();
    ~QuietXml();
    QuietXml(const QuietXml&) = delete;
    QuietXml& operator=(const QuietXml&) = delete;

private:
    xmlGenericErrorFunc m_generic;
    void* m_genericContext;
    xmlStructuredErrorFunc m_structured;
    void* m_structuredContext;
};

} // namespace platform::office
