// SPDX-License-Identifier: AGPL-3.0-or-later
#include "raster/GhostscriptMessages.h"

#include <cstdio>
#include <ghostscript/iapi.h>

namespace {

// Zero bytes read is end of input to Ghostscript, so a prompt cannot keep the run waiting.
int GSDLLCALL NoInput(void*, char*, int) {
    return 0;
}

// The handle is the object that Route passed as this. Returning the full length tells Ghostscript
// that all of the text was taken.
int GSDLLCALL TakeOutput(void* messages, const char* text, int length) {
    static_cast<GhostscriptMessages*>(messages)->TakeOutput(text, length);
    return length;
}

int GSDLLCALL TakeError(void* messages, const char* text, int length) {
    static_cast<GhostscriptMessages*>(messages)->TakeError(text, length);
    return length;
}

// Ghostscript's words when a page's drawing failed outright and it goes on without the page.
bool SaysPageNotDrawn(const std::string& line) {
    return line.find("Could not draw this page") != std::string::npos;
}

// Splits text into lines, handing each complete one on.
template <typename TakeLine>
void SplitLines(const char* text, int length, std::string& pending, TakeLine takeLine) {
    // Text comes in pieces that need not end at a line end, so the rest waits in pending for a
    // later call: "Pa" and then "ge 7\n" give the one line "Page 7".
    for (int i = 0; i < length; ++i) {
        if (text[i] == '\n') {
            takeLine(pending);
            pending.clear();
        } else {
            pending += text[i];
        }
    }
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return !prefix.empty() && text.compare(0, prefix.size(), prefix) == 0;
}

// "Processing pages 1 through 12." gives 1 and 12; "Page 7" gives 7.
bool ReadPageRange(const std::string& line, int& first, int& last) {
    char end = '\0';
    // Three conversions mean that a character followed the second number, and it must be the full
    // stop; a line cut off after "12" gives only two.
    return std::sscanf(line.c_str(), "Processing pages %d through %d%c", &first, &last, &end) ==
               3 &&
           end == '.';
}

bool ReadPage(const std::string& line, int& page) {
    char rest = '\0';
    // Exactly one conversion means that nothing follows the number: "Page 7 of 9" also fills rest,
    // gives 2 and is refused.
    return std::sscanf(line.c_str(), "Page %d%c", &page, &rest) == 1;
}

// Progress that is no cause for concern: fonts being found.
bool IsProgress(const std::string& line) {
    return StartsWith(line, "Loading ") || StartsWith(line, "Querying operating system for font");
}

} // namespace

GhostscriptMessages::GhostscriptMessages() {
    gsapi_revision_t revision{};
    if (gsapi_revision(&revision, sizeof(revision)) == 0) {
        m_product = revision.product != nullptr ? revision.product : "";
        m_copyright = revision.copyright != nullptr ? revision.copyright : "";
    }
}

void GhostscriptMessages::Route(void* instance) {
    // The object must stay alive while the instance can still write, because its address is the
    // handle. The "::" picks the free functions over the members of the same name.
    gsapi_set_stdio_with_handle(instance, &NoInput, &::TakeOutput, &::TakeError, this);
}

void GhostscriptMessages::TakeOutput(const char* text, int length) {
    SplitLines(text, length, m_pending, [this](const std::string& line) { TakeLine(line); });
}

void GhostscriptMessages::TakeError(const char* text, int length) {
    // Each stream has its own pending text, so half a line of one is never joined to half a line
    // of the other.
    SplitLines(text, length, m_pendingError,
               [this](const std::string& line) { TakeErrorLine(line); });
}

void GhostscriptMessages::Finish() {
    if (!m_pending.empty())
        TakeLine(m_pending);
    if (!m_pendingError.empty())
        TakeErrorLine(m_pendingError);
    m_pending.clear();
    m_pendingError.clear();
}

void GhostscriptMessages::TakeErrorLine(const std::string& line) {
    m_pageNotDrawn = m_pageNotDrawn || SaysPageNotDrawn(line);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
}

bool GhostscriptMessages::EveryPageAnnounced() const {
    // For 12 pages the range line must have come and the page lines must have run 1, 2, ... 12.
    return m_documentPages > 0 && m_pagesInOrder && m_lastPage == m_documentPages;
}

void GhostscriptMessages::TakeLine(const std::string& line) {
    int first = 0;
    int last = 0;
    int page = 0;
    if (ReadPageRange(line, first, last)) {
        // A range that begins after page 1 does not tell the length of the document, so the count
        // goes back to 0 and EveryPageAnnounced is false.
        m_documentPages = first == 1 ? last : 0;
        return;
    }
    if (ReadPage(line, page)) {
        // Counting starts from 0, so page 1 must come first. After 1, 2, 4 the flag falls, as 4 is
        // not 3, and it never rises again.
        m_pagesInOrder = m_pagesInOrder && page == m_lastPage + 1;
        m_lastPage = page;
        // The listener runs inside Ghostscript's own output call, before Ghostscript goes on with
        // the page.
        if (m_pageBegun)
            m_pageBegun(page);
        return;
    }
    if (IsBanner(line) || IsProgress(line))
        return;
    m_pageNotDrawn = m_pageNotDrawn || SaysPageNotDrawn(line);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
}

bool GhostscriptMessages::IsBanner(const std::string& line) const {
    // back() needs a line that is not empty; the prefix holds at least the space, so a match
    // ensures that.
    const bool productLine = StartsWith(line, m_product + " ") && line.back() == ')';
    return productLine || (!m_copyright.empty() && line == m_copyright) ||
           StartsWith(line, "This software is supplied under") ||
           line == "see the file COPYING for details.";
}
