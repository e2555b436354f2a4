// SPDX-License-Identifier: AGPL-3.0-or-later
#include "platform/libreoffice/document/QuietXml.h"

#include <libxml/globals.h>

namespace platform::office {
namespace {

// Discards libxml2's messages through callbacks that do nothing, set on one parser's handler by
// SilenceParser and on the library's global handlers by QuietXml while it lives.
void IgnoreMessage(void*, const char*, ...) {}
void IgnoreError(void*, xmlError*) {}

} // namespace

void SilenceParser(xmlSAXHandler& handler) {
    handler.serror = IgnoreError;
    handler.error = IgnoreMessage;
    handler.warning = IgnoreMessage;
    handler.fatalError = IgnoreMessage;
}

// The current handlers are saved before the body replaces them, so nested guards must end in
// reverse order.
QuietXml::QuietXml()
    : m_generic(xmlGenericError), m_genericContext(xmlGenericErrorContext),
      m_structured(xmlStructuredError), m_structuredContext(xmlStructuredErrorContext) {
    xmlSetGenericErrorFunc(nullptr, IgnoreMessage);
    xmlSetStructuredErrorFunc(nullptr, IgnoreError);
}

QuietXml::~QuietXml() {
    xmlSetGenericErrorFunc(m_genericContext, m_generic);
    xmlSetStructuredErrorFunc(m_structuredContext, m_structured);
}

} // namespace platform::office
