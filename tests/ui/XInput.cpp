// SPDX-License-Identifier: AGPL-3.0-or-later
#include "XInput.h"

#include "PathText.h"
#include "RunProgram.h"

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace xinput {
namespace {

// The pause between two looks at the screen. Each look starts several xdotool processes, so a much
// shorter pause would mostly add load.
constexpr auto kPoll = std::chrono::milliseconds(200);

// Only standard output is passed on. A failed call therefore looks like empty output, which the
// callers read as no window or no title.
std::string Xdotool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "/usr/bin/xdotool");
    return RunProgram(arguments).standardOutput;
}

// Every window on the screen, named or not: an empty pattern also matches one without WM_NAME.
std::vector<Window> Visible() {
    std::istringstream ids(Xdotool({"search", "--onlyvisible", "--name", ""}));
    std::vector<Window> windows;
    for (Window id; ids >> id;)
        windows.push_back(id);
    return windows;
}

// The title as the window manager shows it (_NET_WM_NAME, UTF-8). xdotool's search by name
// reads WM_NAME alone, which the toolkit leaves out when the program's locale cannot spell the
// title (Chinese under POSIX), so titles are compared here.
std::string Title(const Window& window) {
    // Drops just the one newline that xdotool prints after the name; otherwise no title would
    // compare equal.
    std::string title = Xdotool({"getwindowname", window});
    if (!title.empty() && title.back() == '\n')
        title.pop_back();
    return title;
}

// Costs one search and one xdotool run for each visible window: with four windows, five processes.
std::vector<Window> Shown(const std::string& title) {
    std::vector<Window> windows;
    for (const Window& window : Visible()) {
        if (Title(window) == title)
            windows.push_back(window);
    }
    return windows;
}

// A binary PPM (P6) with 8-bit samples, as import writes it.
Picture ReadPpm(const std::string& data) {
    // Anything unreadable gives an empty picture of size 0 × 0; width and height are set only once
    // all the samples are known to be there.
    std::istringstream in(data);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    in >> magic >> width >> height >> maximum;
    // Skipping all white space would be wrong here, as a first sample of 10 or 32 looks like a
    // newline or a blank.
    in.get(); // the one white-space character before the samples
    Picture picture;
    if (magic != "P6" || maximum != 255 || !in)
        return picture;
    // Read after the stream check, because tellg gives -1 on a failed stream, which would turn
    // into a huge offset.
    const auto start = static_cast<std::size_t>(in.tellg());
    // Three bytes for each pixel: 100 × 50 needs 15000. Fewer give an empty picture, and
    // additional ones are ignored.
    const auto size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
    if (data.size() - start < size)
        return picture;
    picture.width = width;
    picture.height = height;
    picture.rgb.assign(data.begin() + static_cast<std::ptrdiff_t>(start),
                       data.begin() + static_cast<std::ptrdiff_t>(start + size));
    return picture;
}

// ImageMagick reads its temporary folder's name as a pattern, where "%x" is a number: the folder
// with every "%" doubled, as a contributor's path may hold one.
ProgramEnvironment MagickEnvironment() {
    const char* temporary = std::getenv("TMPDIR");
    return {{},
            {{"MAGICK_TEMPORARY_PATH", PercentDoubled(temporary != nullptr ? temporary : "/tmp")}}};
}

Picture Capture(const Window& window) {
    return ReadPpm(RunProgram({"/usr/bin/import", "-window", window, "-depth", "8", "ppm:-"},
                              MagickEnvironment())
                       .standardOutput);
}

} // namespace

// Green and blue are capped so that white and light grey, which also have a high red value, don't
// pass: 200, 30, 30 is red, 220, 120, 120 is not.
bool IsRed(int r, int g, int b) {
    return r >= 150 && g <= 80 && b <= 80;
}

bool IsDark(int r, int g, int b) {
    return r <= 60 && g <= 60 && b <= 60;
}

Window WaitForWindow(const std::string& title, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Looks before it checks the time, so a window already there is found even with a limit of
    // zero.
    do {
        if (const auto windows = Shown(title); !windows.empty())
            return windows.front();
        std::this_thread::sleep_for(kPoll);
    } while (std::chrono::steady_clock::now() < deadline);
    return {};
}

bool IsShown(const std::string& title) {
    return !Shown(title).empty();
}

bool WaitUntilGone(const std::string& title, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (IsShown(title)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(kPoll);
    }
    return true;
}

std::string ShownTitles() {
    std::string titles;
    for (const Window& window : Visible()) {
        if (const std::string title = Title(window); !title.empty())
            titles += "\"" + title + "\" ";
    }
    return titles;
}

void ClickAt(const Window& window, double fractionX, double fractionY) {
    // The shell format prints one NAME=value on each line, such as WIDTH=684; the tests for
    // position 0 accept only lines that begin with the name.
    std::istringstream geometry(Xdotool({"getwindowgeometry", "--shell", window}));
    int width = 0, height = 0;
    for (std::string line; std::getline(geometry, line);) {
        if (line.rfind("WIDTH=", 0) == 0)
            width = std::stoi(line.substr(6));
        else if (line.rfind("HEIGHT=", 0) == 0)
            height = std::stoi(line.substr(7));
    }
    // The point is relative to the window's top left corner. Move and click go in one call, so no
    // other xdotool run comes between them.
    Xdotool({"mousemove", "--window", window, std::to_string(std::lround(width * fractionX)),
             std::to_string(std::lround(height * fractionY)), "click", "1"});
}

void Type(const std::string& text) {
    Xdotool({"type", "--delay", "20", text});
}

void Press(const std::string& key) {
    Xdotool({"key", key});
}

void PressIn(const Window& window, const std::string& key) {
    // Waits until the focus has really moved, or the key could still reach the window that had it
    // before.
    Xdotool({"windowfocus", "--sync", window});
    Press(key);
}

Picture SettledPicture(const Window& window) {
    Picture last;
    // 150 tries with 200 ms between them allow 30 seconds, plus the time the captures take.
    for (int attempt = 0; attempt < 150; ++attempt) {
        Picture now = Capture(window);
        // The first picture never passes, having only an empty one to compare with. Agreement
        // alone isn't enough either: a window not yet drawn can look the same twice, so dark
        // pixels are required too.
        if (!now.rgb.empty() && now == last && now.Count(IsDark) > 0)
            return now;
        last = std::move(now);
        std::this_thread::sleep_for(kPoll);
    }
    return {};
}

} // namespace xinput
