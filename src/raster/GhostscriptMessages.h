// What Ghostscript says while it renders: its account of the pages, and its complaints.
#pragma once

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
    // Takes text that Ghostscript wrote to its standard output.
    void TakeOutput(const char* text, int length);
    // Handles a last line left without its line end.
    void Finish();

    // The number of pages Ghostscript said the document has; 0 until it says so.
    int DocumentPages() const { return m_documentPages; }
    // True when Ghostscript announced every page of the document, in order.
    bool EveryPageAnnounced() const;

private:
    void TakeLine(const std::string& line);
    bool IsBanner(const std::string& line) const;

    std::string m_pending;
    std::string m_product;
    std::string m_copyright;
    int m_documentPages = 0;
    int m_lastPage = 0;
    bool m_pagesInOrder = true;
};
