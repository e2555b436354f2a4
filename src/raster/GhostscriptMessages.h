// SPDX-License-Identifier: AGPL-3.0-or-later
// What Ghostscript says while it renders: its account of the pages, and its complaints.
#pragma once

#include <functional>
#include <string>

// Ghostscript writes its banner, its page progress and most of its error messages to its
// standard output. The program has no console of its own: progress is kept back and read for
// the pages, everything else goes to standard error, as do the lines of Ghostscript's own
// standard error.
class GhostscriptMessages {
public:
    GhostscriptMessages();
    GhostscriptMessages(const GhostscriptMessages&) = delete;
    GhostscriptMessages& operator=(const GhostscriptMessages&) = delete;

    // Makes the instance write its messages here.
    void Route(void* instance);
    // Called with each page's number as Ghostscript begins it.
    void OnPageBegun(std::function<void(int page)> listener) { m_pageBegun = std::move(listener); }
    // Takes text that Ghostscript wrote to its standard output.
    void TakeOutput(const char* text, int length);
    // Takes text that Ghostscript wrote to its standard error.
    void TakeError(const char* text, int length);
    // Handles a last line left without its line end.
    void Finish();

    // The number of pages Ghostscript said the document has; 0 until it says so.
    int DocumentPages() const { return m_documentPages; }
    // True when Ghostscript announced every page of the document, in order.
    bool EveryPageAnnounced() const;
    // True when Ghostscript said that it could not draw a page at all (it leaves an empty
    // picture, or none, and goes on).
    bool PageNotDrawn() const { return m_pageNotDrawn; }

private:
    void TakeLine(const std::string& line);
    void TakeErrorLine(const std::string& line);
    bool IsBanner(const std::string& line) const;

    std::function<void(int page)> m_pageBegun;
    std::string m_pending;
    std::string m_pendingError;
    bool m_pageNotDrawn = false;
    std::string m_product;
    std::string m_copyright;
    int m_documentPages = 0;
    int m_lastPage = 0;
    bool m_pagesInOrder = true;
};
