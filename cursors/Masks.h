// The exact pixel shapes of the cursor pictures: the four fill arrows, the four outline
// arrows, the arrow in the corner of the memo picture and the 15-pixel complementary arrow.
// Each shape is kept once, as rows of column ranges, and everything that paints or checks a
// shape reads it from here.
#pragma once

#include <vector>

#include "graphics/Bitmap.h"

enum class MaskId {
  Fill15, Fill20, Fill32, Fill48,
  Outline15, Outline20, Outline32, Outline48,
  MemoArrow,
  Complementary15,
};

struct MaskPixel {
  int x, y;
};

struct CursorMask {
  int width;   // the picture the mask belongs to
  int height;
  std::vector<MaskPixel> pixels;  // row by row, left to right (Complementary15: column by column, top to bottom)
  bool contains(int x, int y) const;
};

const CursorMask& cursor_mask(MaskId id);

// Sets every pixel of the mask to colour; the other pixels are not touched.
void paint_mask(TBitmap& picture, const CursorMask& mask, TColor color);
