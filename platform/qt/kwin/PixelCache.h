// PixelCache: the screen reads of the swatch and the preview where each read of the screen is a
// request to the compositor (KWin). One small area around the pointer is read at most once a
// tick, and only when the pointer moved since the last read: a pointer at rest costs no
// request at all. The program asks at the pointer, so the place it asks at is where the pointer
// is.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "graphics/Bitmap.h"
#include "system/Desktop.h"

class PixelCache {
 public:
  // Reads the pixels of `area`, which lies inside the screen, as 0x00BBGGRR words row after row
  // into `colors`; false when the compositor gave nothing.
  using AreaSource = std::function<bool(const TRect& area, std::vector<TColor>& colors)>;

  // `side`: width and height of the area read, its top-left corner at the pointer.
  explicit PixelCache(AreaSource source, int side = 32);

  // The screen's bounds in the coordinates of the reads; outside them every read gives
  // CLR_INVALID and nothing is asked.
  void set_screen(const TRect& screen);

  // A tick begins: the next read that needs the screen may ask for it.
  void new_tick();

  // CLR_INVALID outside the screen, and where the area read in this tick does not reach.
  TColor pixel(int x, int y);
  // A width × height block, its top-left corner at (x, y), row after row into `colors`.
  void block(int x, int y, int width, int height, std::vector<TColor>& colors);

  // How many areas were asked for so far.
  int requests() const { return requests_; }

 private:
  // Reads the area at (x, y) if this tick has not read yet and the pointer is elsewhere than at
  // the last read (or the last read was smaller than this request).
  void refresh(int x, int y, int width, int height);
  TColor cached(int x, int y) const;

  AreaSource source_;
  int side_;
  TRect screen_;
  bool read_this_tick_ = false;
  // Where the last read was asked (the pointer then) and how large it was asked.
  std::optional<TPoint> asked_at_;
  int asked_width_ = 0, asked_height_ = 0;
  // What it gave: the area inside the screen and its colours; empty when it gave nothing.
  TRect area_;
  std::vector<TColor> colors_;
  int requests_ = 0;
};
