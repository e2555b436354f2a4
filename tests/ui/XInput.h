// SPDX-License-Identifier: AGPL-3.0-or-later
// Real input on the test's X display, as a person gives it: pointer moves, clicks and key presses
// through the X server's test extension (xdotool), and pictures of windows (ImageMagick's import).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace xinput {

// A window's picture, 8-bit RGB, row after row.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    bool operator==(const Picture&) const = default;
    // Pixels whose colour passes the test.
    template <class Colour> int Count(Colour colour) const {
        int count = 0;
        for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
            count += colour(rgb[i], rgb[i + 1], rgb[i + 2]) ? 1 : 0;
        return count;
    }
};

// A strong red, as of an error sign; text and frames are grey or black.
bool IsRed(int r, int g, int b);
// Near black, as of text.
bool IsDark(int r, int g, int b);

using Window = std::string; // the window's X id, as xdotool prints it

// The first visible window whose title is exactly `title`; empty when none shows in time.
Window WaitForWindow(const std::string& title,
                     std::chrono::seconds limit = std::chrono::seconds(60));
// Whether a visible window has exactly this title.
bool IsShown(const std::string& title);
// Waits until no visible window has the title; false when one still does at the limit.
bool WaitUntilGone(const std::string& title, std::chrono::seconds limit = std::chrono::seconds(60));
// The titles of the visible windows, for a failure's message.
std::string ShownTitles();

// Clicks the first button at a point given as fractions of the window's width and height.
void ClickAt(const Window& window, double fractionX, double fractionY);
void Type(const std::string& text);
// Presses a key (xdotool's name: Return, Escape) where the keyboard focus is.
void Press(const std::string& key);
// Gives the window the keyboard focus, then presses the key.
void PressIn(const Window& window, const std::string& key);

// The window's picture once it is drawn: it shows dark pixels (its text) and two pictures taken
// one after the other agree. Empty when the window never settles.
Picture SettledPicture(const Window& window);

} // namespace xinput
