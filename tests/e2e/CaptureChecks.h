// The checks the end-to-end tests of both programs make after a capture: the screenshot shows
// the session's screen and not the window, the composite is the screenshot with the arrow drawn
// in, the clipboard holds the composite, the window is back at its place. Each check says what
// is wrong, or nothing when all is right, so that a failing test names the first pixel that is
// off; the tests keep their own expectations and messages.
#pragma once

#include <QImage>
#include <QRect>

#include <string>

#include "XSession.h"

// How `got` differs from `expected`: empty when every pixel has the same colour; else how many
// pixels differ and the first of them, row by row, or that a picture is missing or the sizes
// differ.
std::string picture_difference(const QImage& got, const QImage& expected);

// The session's background as a screenshot of the bare screen shows it.
QImage background_screen();

// How a screenshot differs from the session's background, everywhere or inside `region`; a
// region that is not all on the screenshot is a difference too.
std::string background_difference(const QImage& screenshot);
std::string background_difference(const QImage& screenshot, const QRect& region);

// How an alternate capture's composite differs from its screenshot with the color_32 fill arrow
// drawn in white at the pointer (x, y).
std::string arrow_difference(const QImage& composite, const QImage& raw, int x, int y);

// The main window's size with its frame, as the X server sees it once a capture has shown it
// again.
constexpr int kShownAgainWidth = 763, kShownAgainHeight = 343;

// How the window differs from being shown at (left, top) with that size.
std::string window_back_difference(const WindowInfo& window, int left, int top);

// How the window's four-colour disc differs on a picture of the screen (or of a part of it)
// whose top-left corner is (origin_x, origin_y) on the screen, with the window's client area at
// (left, top): empty when the disc is there, that is, when the window is seen on top.
std::string disc_difference(const QImage& picture, int origin_x, int origin_y, int left, int top);
