// SPDX-License-Identifier: AGPL-3.0-or-later
// What a Ghostscript instance and its supervisor tell each other, each on a pipe of its own.
#pragma once

namespace platform::ghostscript {

// What an instance tells its supervisor, in the order it happens: what Ghostscript said
// belongs to the page drawn as it said it.
enum class ReportKind : int { Said, Opened, PageDone, Ended };
struct Report {
    ReportKind kind = ReportKind::Said;
    int page = 0; // Opened: the pages Ghostscript counts; PageDone: the page
    int value =
        0;        // Said: 1 on standard error; Opened: 1 for a portfolio; PageDone: 1 for a picture
    int code = 0; // Ghostscript's code
    int length = 0; // Said: the bytes of text that follow
};

// What an instance that shares the pages is told to do next.
enum class OrderKind : int { Draw, End, Stop };
struct Order {
    OrderKind kind = OrderKind::Stop;
    int page = 0;
};

} // namespace platform::ghostscript
