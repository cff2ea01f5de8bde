// The paint list: what the window shows of its labels, pictures and bevels, as a short list of
// simple drawing steps in creation order. The form decides every pixel of it (where a picture
// goes, how it is scaled, what is see-through, the bevels' lines and colours); a backend only
// replays the steps with its own drawing calls. Buttons and radio buttons are not in it: they
// are the system's own controls, placed at their bounds by the backend.
#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "forms/Controls.h"
#include "graphics/ReadyPicture.h"
#include "system/Desktop.h"

// Fills a rectangle with a colour (0x00BBGGRR, no system colour).
struct PaintFill {
  TRect rect;
  TColor color;
};

// Draws a ready picture with its top-left corner at target's, only inside clip. The picture
// already has target's size; it is the same object for as long as it does not change, so a
// backend may keep its own converted copy by the pointer.
struct PaintPicture {
  TRect target;
  TRect clip;
  std::shared_ptr<const ReadyPicture> picture;
};

// A horizontal or vertical line one pixel wide; both ends are drawn.
struct PaintLine {
  TPoint from;
  TPoint to;
  TColor color;
};

// One line of UTF-8 text. origin is the top-left corner of the line's box: the baseline lies
// the font's ascent below it. The font is named as the program names it; a backend puts its
// own stand-in in its place at the same pixel height.
struct PaintText {
  TPoint origin;
  TRect clip;
  std::string text;
  TFont font;
  TColor color;
};

using PaintStep = std::variant<PaintFill, PaintPicture, PaintLine, PaintText>;
using PaintList = std::vector<PaintStep>;

// Labels, pictures and bevels are painted by the form; every other control is a native one.
bool is_painted(const TControl& control);

// The common part of two rectangles (empty when they do not meet).
TRect intersection(const TRect& a, const TRect& b);
bool is_empty(const TRect& rect);
bool contains(const TRect& rect, const TPoint& point);
