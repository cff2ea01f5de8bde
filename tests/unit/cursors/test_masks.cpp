// The cursor masks: their sizes, rows and columns, and painting exactly their pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "cursors/Masks.h"
#include "graphics/Bitmap.h"

namespace {

// Checks the cursor mask tables from several sides: declared size and pixel count, sort order,
// agreement of contains() with the pixel list, selected rows and columns, and painting. Expected
// shapes are written as spans with both ends included; expand() turns them into plain positions
// that are compared with what columns_in_row() or rows_in_column() picks out of a mask. One table
// of shapes drives the first two tests, so a new mask needs an entry there to get the general
// checks. The tests share only constant data and can run in any order.
struct Span {
  int first, last;
};

// Both ends count: {{2, 3}, {5, 8}} becomes 2, 3, 5, 6, 7, 8. No spans give an empty vector, which
// is how a row without pixels is expected.
std::vector<int> expand(const std::vector<Span>& spans) {
  std::vector<int> positions;
  for (const Span& span : spans)
    for (int i = span.first; i <= span.last; ++i) positions.push_back(i);
  return positions;
}

// Keeps the order of the pixel list instead of sorting, so comparing the result with expand() also
// checks that the row runs from left to right without repeats.
std::vector<int> columns_in_row(const CursorMask& mask, int row) {
  std::vector<int> columns;
  for (const MaskPixel& pixel : mask.pixels)
    if (pixel.y == row) columns.push_back(pixel.x);
  return columns;
}

// The counterpart of columns_in_row() for a mask listed column by column; here the kept order must
// run from top to bottom.
std::vector<int> rows_in_column(const CursorMask& mask, int column) {
  std::vector<int> rows;
  for (const MaskPixel& pixel : mask.pixels)
    if (pixel.x == column) rows.push_back(pixel.y);
  return rows;
}

// Expected facts about one mask. by_column tells which coordinate leads the sort order of its
// pixel list: x when true, y when false.
struct MaskShape {
  MaskId id;
  const char* name;
  int width, height;
  std::size_t pixel_count;
  bool by_column;
};

// MemoArrow is the exception in size: its picture is 323 x 491, though its 796 pixels sit in the
// top-left corner. Complementary15 is the one mask here listed by column.
const MaskShape kShapes[] = {
    {MaskId::Fill15, "Fill15", 15, 22, 86, false},
    {MaskId::Fill20, "Fill20", 20, 28, 147, false},
    {MaskId::Fill32, "Fill32", 32, 45, 377, false},
    {MaskId::Fill48, "Fill48", 48, 69, 921, false},
    {MaskId::Outline15, "Outline15", 15, 22, 102, false},
    {MaskId::Outline20, "Outline20", 20, 29, 163, false},
    {MaskId::Outline32, "Outline32", 32, 46, 380, false},
    {MaskId::Outline48, "Outline48", 48, 69, 773, false},
    {MaskId::MemoArrow, "MemoArrow", 323, 491, 796, false},
    {MaskId::Complementary15, "Complementary15", 15, 22, 164, true},
};

TEST(CursorMasks, SizeCountBoundsAndOrder) {
  for (const MaskShape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    const CursorMask& mask = cursor_mask(shape.id);
    EXPECT_EQ(mask.width, shape.width);
    EXPECT_EQ(mask.height, shape.height);
    EXPECT_EQ(mask.pixels.size(), shape.pixel_count);

    for (const MaskPixel& pixel : mask.pixels) {
      EXPECT_TRUE(pixel.x >= 0 && pixel.x < mask.width && pixel.y >= 0 && pixel.y < mask.height)
          << "pixel (" << pixel.x << ", " << pixel.y << ") lies outside the picture";
    }

    // Row by row, left to right (or column by column, top to bottom), each pixel strictly after
    // the one before: this also rules out any pixel being listed twice.
    auto key = [&](const MaskPixel& pixel) {
      // Pairs compare by their first member, then by the second, so the leading coordinate must
      // come first. By row, (x 14, y 3) gives (3, 14) and sorts before (x 0, y 4), which gives (4,
      // 0).
      return shape.by_column ? std::pair(pixel.x, pixel.y) : std::pair(pixel.y, pixel.x);
    };
    // Starts at 1 because each pixel is compared with the one before it.
    for (std::size_t i = 1; i < mask.pixels.size(); ++i) {
      EXPECT_LT(key(mask.pixels[i - 1]), key(mask.pixels[i]))
          << "pixel " << i << " at (" << mask.pixels[i].x << ", " << mask.pixels[i].y << ")";
    }

    // The bottom-left pixel holds the key colour of a transparent picture; no mask paints it.
    EXPECT_FALSE(mask.contains(0, mask.height - 1));
  }
}

TEST(CursorMasks, ContainsMatchesPixelList) {
  for (const MaskShape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    const CursorMask& mask = cursor_mask(shape.id);
    // Every arrow lies within 48 x 70 (the memo arrow in its corner); scanning that area is enough.
    const int scan_width = std::min(mask.width, 48);
    // The limits only cut the memo arrow, from 323 x 491 down to 48 x 70. Fill15, for example, is
    // still scanned over its full 15 x 22.
    const int scan_height = std::min(mask.height, 70);
    std::size_t inside = 0;
    for (int y = 0; y < scan_height; ++y)
      for (int x = 0; x < scan_width; ++x) inside += mask.contains(x, y) ? 1 : 0;
    // Equal counts rely on the list having no repeats, which the order test checks: a pixel listed
    // twice would add two to the size but one to the scan. A listed pixel outside the scanned area
    // would leave the scan short.
    EXPECT_EQ(inside, mask.pixels.size());
    // Positions just left of and just above the picture must be answered with false, not matched
    // to some other pixel.
    EXPECT_FALSE(mask.contains(-1, 0));
    EXPECT_FALSE(mask.contains(0, -1));
  }
}

// One row of one mask with the columns expected in it. A gap between two spans is checked as well,
// since the whole row is compared.
struct RowCase {
  MaskId id;
  const char* name;
  int row;
  std::vector<Span> columns;  // empty: nothing in that row
};

TEST(CursorMasks, RowsMatchTheirShapes) {
  // Fill and outline of one size can be checked against each other. In row 13, Outline15 has 0-1
  // and 12-13, and Fill15 has exactly the gap, 2-11; in row 9, Outline48 leaves out column 4, the
  // single pixel of Fill48. A change to one of such a pair usually needs the matching change in
  // the other.
  const RowCase cases[] = {
      {MaskId::Fill15, "Fill15", 3, {}},
      {MaskId::Fill15, "Fill15", 4, {{2, 2}}},
      {MaskId::Fill15, "Fill15", 13, {{2, 11}}},
      {MaskId::Fill15, "Fill15", 16, {{2, 3}, {5, 8}}},
      {MaskId::Fill15, "Fill15", 17, {{2, 2}, {6, 8}}},
      {MaskId::Fill15, "Fill15", 21, {}},
      {MaskId::Fill20, "Fill20", 5, {{2, 2}}},
      {MaskId::Fill20, "Fill20", 18, {{2, 15}}},
      {MaskId::Fill20, "Fill20", 21, {{2, 4}, {7, 10}}},
      {MaskId::Fill20, "Fill20", 25, {{9, 11}}},
      {MaskId::Fill32, "Fill32", 29, {{3, 25}}},
      {MaskId::Fill32, "Fill32", 31, {{3, 15}}},
      {MaskId::Fill32, "Fill32", 32, {{3, 8}, {11, 16}}},
      {MaskId::Fill32, "Fill32", 41, {{15, 16}}},
      {MaskId::Fill48, "Fill48", 8, {}},
      {MaskId::Fill48, "Fill48", 9, {{4, 4}}},
      {MaskId::Fill48, "Fill48", 43, {{4, 38}}},
      {MaskId::Fill48, "Fill48", 44, {{4, 38}}},
      {MaskId::Fill48, "Fill48", 57, {{4, 4}, {20, 28}}},
      {MaskId::Fill48, "Fill48", 63, {{23, 25}}},
      {MaskId::Outline15, "Outline15", 0, {{0, 0}}},
      {MaskId::Outline15, "Outline15", 3, {{0, 3}}},
      {MaskId::Outline15, "Outline15", 4, {{0, 1}, {3, 4}}},
      {MaskId::Outline15, "Outline15", 13, {{0, 1}, {12, 13}}},
      {MaskId::Outline15, "Outline15", 18, {{0, 5}, {10, 10}}},
      {MaskId::Outline15, "Outline15", 21, {{6, 8}}},
      {MaskId::Outline20, "Outline20", 5, {{0, 1}, {3, 5}}},
      {MaskId::Outline20, "Outline20", 20, {{0, 1}, {10, 19}}},
      {MaskId::Outline20, "Outline20", 27, {{0, 0}, {8, 12}}},
      {MaskId::Outline20, "Outline20", 28, {{9, 10}}},
      {MaskId::Outline32, "Outline32", 7, {{0, 2}, {4, 7}}},
      {MaskId::Outline32, "Outline32", 29, {{0, 2}, {26, 29}}},
      {MaskId::Outline32, "Outline32", 37, {{0, 2}, {4, 7}, {10, 12}, {19, 21}}},
      {MaskId::Outline32, "Outline32", 45, {{14, 16}}},
      {MaskId::Outline48, "Outline48", 8, {{0, 8}}},
      {MaskId::Outline48, "Outline48", 9, {{0, 3}, {5, 9}}},
      {MaskId::Outline48, "Outline48", 43, {{0, 3}, {39, 43}}},
      {MaskId::Outline48, "Outline48", 47, {{0, 3}, {14, 14}, {24, 47}}},
      {MaskId::Outline48, "Outline48", 54, {{0, 3}, {7, 12}, {14, 17}, {28, 31}}},
      {MaskId::Outline48, "Outline48", 68, {{21, 23}}},
      {MaskId::MemoArrow, "MemoArrow", 0, {{0, 4}}},
      {MaskId::MemoArrow, "MemoArrow", 5, {{0, 9}}},
      {MaskId::MemoArrow, "MemoArrow", 6, {{0, 3}, {5, 10}}},
      {MaskId::MemoArrow, "MemoArrow", 39, {{0, 3}, {38, 43}}},
      {MaskId::MemoArrow, "MemoArrow", 43, {{0, 3}, {14, 15}, {25, 47}}},
      {MaskId::MemoArrow, "MemoArrow", 49, {{0, 3}, {8, 12}, {14, 18}, {29, 33}}},
      {MaskId::MemoArrow, "MemoArrow", 61, {{0, 0}, {21, 29}}},
      {MaskId::MemoArrow, "MemoArrow", 63, {{22, 25}}},
      {MaskId::MemoArrow, "MemoArrow", 64, {}},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " row " + std::to_string(c.row));
    EXPECT_EQ(columns_in_row(cursor_mask(c.id), c.row), expand(c.columns));
  }
}

TEST(CursorMasks, MemoArrowTopRowsGrowAndStayInTheCorner) {
  const CursorMask& mask = cursor_mask(MaskId::MemoArrow);
  for (int row = 0; row <= 5; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    // The span grows by one column per row: row 0 covers 0-4 and row 5 covers 0-9. Row 6 is the
    // first with a gap, so the loop stops before it.
    EXPECT_EQ(columns_in_row(mask, row), expand({{0, row + 4}}));
  }
  // The bounds test allows positions up to the mask's own 323 x 491; this holds the arrow to the
  // 48 x 64 corner, which the limits of the contains() scan depend on.
  for (const MaskPixel& pixel : mask.pixels) {
    EXPECT_LT(pixel.y, 64);
    EXPECT_LT(pixel.x, 48);
  }
}

TEST(CursorMasks, ComplementaryArrowColumns) {
  struct ColumnCase {
    int column;
    std::vector<Span> rows;
  };
  // Each column starts at the row with its own number, the slanted edge of the arrow: column 4 at
  // row 4, column 13 at row 13. Columns 8 and 9 have a second span below a gap.
  const ColumnCase cases[] = {
      {0, {{0, 20}}},
      {4, {{4, 17}}},
      {7, {{7, 21}}},
      {8, {{8, 15}, {17, 20}}},
      {9, {{9, 14}, {19, 19}}},
      {13, {{13, 14}}},
      {14, {{14, 14}}},
  };
  const CursorMask& mask = cursor_mask(MaskId::Complementary15);
  for (const ColumnCase& c : cases) {
    SCOPED_TRACE("column " + std::to_string(c.column));
    EXPECT_EQ(rows_in_column(mask, c.column), expand(c.rows));
  }
  // Column by column, rows from the smallest: the tip comes first, the single pixel of
  // column 14 last.
  ASSERT_FALSE(mask.pixels.empty());
  // front() and back() are undefined on an empty vector, so the check above has to end the test
  // rather than just record a failure.
  EXPECT_EQ(mask.pixels.front().x, 0);
  EXPECT_EQ(mask.pixels.front().y, 0);
  EXPECT_EQ(mask.pixels.back().x, 14);
  EXPECT_EQ(mask.pixels.back().y, 14);
}

TEST(CursorMasks, PaintMaskSetsExactlyTheMaskPixels) {
  const CursorMask& mask = cursor_mask(MaskId::Outline15);
  TBitmap picture(mask.width, mask.height);
  // Background and ink differ from each other and from black, so a missed pixel, a stray one and
  // one that was never filled can be told apart.
  const TColor background = RGB(10, 20, 30);
  const TColor ink = RGB(200, 100, 50);
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) picture.SetPixel(x, y, background);

  paint_mask(picture, mask, ink);

  int painted = 0;
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) {
      const TColor expected = mask.contains(x, y) ? ink : background;
      EXPECT_EQ(picture.Pixel(x, y), expected) << "at (" << x << ", " << y << ")";
      painted += picture.Pixel(x, y) == ink ? 1 : 0;
    }
  // The loop takes its expectation from contains(); the fixed count, the one listed for Outline15,
  // ties the result to a number that does not come from the mask code.
  EXPECT_EQ(painted, 102);
}

TEST(CursorMasks, PaintMaskOnASmallerPictureIgnoresPixelsOutside) {
  // The memo arrow reaches 48 x 64; painted on a 10 x 10 picture only its part inside counts.
  TBitmap picture(10, 10);
  // The picture is not filled first: a new bitmap is black, so untouched pixels must read clBlack.
  // In row 6 the arrow has columns 0-3 and 5-10, of which 0-3 and 5-9 turn white and column 10 is
  // dropped.
  paint_mask(picture, cursor_mask(MaskId::MemoArrow), clWhite);
  const CursorMask& mask = cursor_mask(MaskId::MemoArrow);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
      EXPECT_EQ(picture.Pixel(x, y), mask.contains(x, y) ? clWhite : clBlack) << "at (" << x << ", " << y << ")";
}

}  // namespace
