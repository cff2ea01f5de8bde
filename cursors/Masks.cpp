/*
 * Turns compact tables of pixel runs into the lists of pixels that make up the cursor shapes, and
 * paints such a list into a bitmap. mask_table gives one shape as lines of runs whose ends are
 * fixed or move with the line, and expand resolves them into x, y pairs. cursor_mask does this for
 * all shapes at its first call and keeps the results, so later calls only index an array.
 * paint_mask and contains work on the finished pixels and know nothing of runs.
 */
#include "cursors/Masks.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// One end of a run of pixels: a fixed position, or a position counted from the index of the
// line it sits on (Y - 2 in row 13 is column 11).
struct Bound {
  // The position itself, or the amount added to the line's index when from_line is set.
  int offset = 0;
  bool from_line = false;

  constexpr Bound(int position) : offset(position) {}  // NOLINT: plain numbers read as fixed bounds
  constexpr Bound(int offset_, bool from_line_) : offset(offset_), from_line(from_line_) {}

  // In row 39 of MemoArrow, Y + 4 gives 43, while the fixed bound 3 gives 3 in whatever row it is
  // used.
  constexpr int at(int line) const { return from_line ? line + offset : offset; }
};

// Y stands for the index of the line, in bounds such as Y - 2 or Y + 4.
struct LineIndex {
  constexpr operator Bound() const { return Bound(0, true); }  // NOLINT: Y alone is a bound
};
constexpr LineIndex Y;
// The result is a Bound and not a number, because the line is known only when expand calls at().
// One table entry can so describe a slanted edge over many lines.
constexpr Bound operator+(LineIndex, int offset) { return Bound(offset, true); }
constexpr Bound operator-(LineIndex, int offset) { return Bound(-offset, true); }

// A run first..last inclusive; a single pixel is written as a run with one bound.
struct Run {
  // first must not lie after last: expand's loop would add no pixel for such a run and report
  // nothing.
  Bound first;
  Bound last;
  constexpr Run(Bound only) : first(only), last(only) {}  // NOLINT
  constexpr Run(Bound first_, Bound last_) : first(first_), last(last_) {}
};

// Lines first_line..last_line all hold the same runs; no runs is an empty line.
struct Lines {
  // Both ends count, so {4, 13} covers ten lines. A line covered by two entries gets the pixels of
  // both, and a line in no entry stays empty.
  int first_line;
  int last_line;
  std::vector<Run> runs;
};

// A shape as written down: lines are rows, or columns for a shape kept column by column.
struct MaskTable {
  // Width and height are only copied into the mask. expand does not clip to them, so the bounds
  // must stay inside them on each line, including those that move with Y.
  int width;
  int height;
  bool by_column;
  std::vector<Lines> lines;
};

constexpr bool kByRow = false;
constexpr bool kByColumn = true;

MaskTable mask_table(MaskId id) {
  switch (id) {
    case MaskId::Fill15:
      // The slanted edge begins in row 4 as the single pixel 2..2 and reaches 2..11 in row 13.
      // From row 16 the shape splits in two: 2..3 and 5..8 leave column 4 free, where Outline15
      // has a pixel.
      return {15, 22, kByRow, {
          {0, 3, {}},
          {4, 13, {{2, Y - 2}}},
          {14, 15, {{2, 7}}},
          {16, 16, {{2, 3}, {5, 8}}},
          {17, 17, {{2}, {6, 8}}},
          {18, 18, {{6, 9}}},
          {19, 19, {{7, 9}}},
          {20, 20, {{7, 8}}},
          {21, 21, {}},
      }};
    case MaskId::Fill20:
      return {20, 28, kByRow, {
          {0, 4, {}},
          {5, 18, {{2, Y - 3}}},
          {19, 19, {{2, 9}}},
          {20, 20, {{2, 10}}},
          {21, 21, {{2, 4}, {7, 10}}},
          {22, 22, {{2, 3}, {8, 11}}},
          {23, 23, {{2}, {8, 11}}},
          {24, 24, {{9, 12}}},
          {25, 25, {{9, 11}}},
          {26, 27, {}},
      }};
    case MaskId::Fill32:
      return {32, 45, kByRow, {
          {0, 6, {}},
          {7, 29, {{3, Y - 4}}},
          {30, 31, {{3, 15}}},
          {32, 32, {{3, 8}, {11, 16}}},
          {33, 33, {{3, 7}, {11, 16}}},
          {34, 34, {{3, 6}, {12, 17}}},
          {35, 35, {{3, 5}, {12, 17}}},
          {36, 36, {{3, 4}, {13, 18}}},
          {37, 37, {{3}, {13, 18}}},
          {38, 39, {{14, 19}}},
          {40, 40, {{15, 18}}},
          {41, 41, {{15, 16}}},
          {42, 44, {}},
      }};
    // Row 44 cannot join the range above it: Y - 5 would give 39 there, a column that Outline48
    // paints in that row.
    case MaskId::Fill48:
      return {48, 69, kByRow, {
          {0, 8, {}},
          {9, 43, {{4, Y - 5}}},
          {44, 44, {{4, 38}}},  // the same as row 43
          {45, 47, {{4, 23}}},
          {48, 48, {{4, 13}, {15, 24}}},
          {49, 49, {{4, 12}, {16, 24}}},
          {50, 50, {{4, 11}, {16, 25}}},
          {51, 51, {{4, 10}, {17, 25}}},
          {52, 52, {{4, 9}, {17, 26}}},
          {53, 53, {{4, 8}, {18, 26}}},
          {54, 54, {{4, 7}, {18, 27}}},
          {55, 55, {{4, 6}, {19, 27}}},
          {56, 56, {{4, 5}, {19, 28}}},
          {57, 57, {{4}, {20, 28}}},
          {58, 58, {{20, 29}}},
          {59, 59, {{21, 29}}},
          {60, 60, {{21, 30}}},
          {61, 61, {{22, 29}}},
          {62, 62, {{22, 27}}},
          {63, 63, {{23, 25}}},
          {64, 68, {}},
      }};
    // Up to row 3 the left and the slanted edge touch or overlap, so one run covers both; in row
    // 0, Y - 1 would even be column -1. From row 4 on they are separate runs: row 13 has 0..1 and
    // 12..13, on either side of Fill15's 2..11. The larger outlines and the memo arrow are split
    // in the same way.
    case MaskId::Outline15:
      return {15, 22, kByRow, {
          {0, 3, {{0, Y}}},
          {4, 13, {{0, 1}, {Y - 1, Y}}},
          {14, 14, {{0, 1}, {8, 14}}},
          {15, 15, {{0, 1}, {9, 14}}},
          {16, 16, {{0, 1}, {4}, {9, 10}}},
          {17, 17, {{0, 1}, {3, 5}, {9, 10}}},
          {18, 18, {{0, 5}, {10}}},
          {19, 19, {{0, 2}, {5, 6}, {10}}},
          {20, 20, {{0, 1}, {5, 6}, {8, 10}}},
          {21, 21, {{6, 8}}},
      }};
    // One row higher than Fill20, because the outline still has pixels in row 28. Outline32
    // likewise has 46 rows against the 45 of Fill32.
    case MaskId::Outline20:
      return {20, 29, kByRow, {
          {0, 4, {{0, Y}}},
          {5, 18, {{0, 1}, {Y - 2, Y}}},
          {19, 20, {{0, 1}, {10, 19}}},
          {21, 21, {{0, 1}, {5, 6}, {11, 12}}},
          {22, 22, {{0, 1}, {4, 6}, {11, 12}}},
          {23, 23, {{0, 1}, {3, 7}, {12, 13}}},
          {24, 24, {{0, 3}, {6, 7}, {12, 13}}},
          {25, 25, {{0, 2}, {7, 8}, {13, 14}}},
          {26, 26, {{0, 1}, {7, 9}, {11, 14}}},
          {27, 27, {{0}, {8, 12}}},
          {28, 28, {{9, 10}}},
      }};
    case MaskId::Outline32:
      return {32, 46, kByRow, {
          {0, 6, {{0, Y}}},
          {7, 29, {{0, 2}, {Y - 3, Y}}},
          {30, 30, {{0, 2}, {16, 30}}},
          {31, 31, {{0, 2}, {16, 31}}},
          {32, 32, {{0, 2}, {9}, {17, 31}}},
          {33, 33, {{0, 2}, {8, 10}, {17, 19}}},
          {34, 34, {{0, 2}, {7, 10}, {18, 20}}},
          {35, 35, {{0, 2}, {6, 11}, {18, 20}}},
          {36, 36, {{0, 2}, {5, 11}, {19, 21}}},
          {37, 37, {{0, 2}, {4, 7}, {10, 12}, {19, 21}}},
          {38, 38, {{0, 6}, {10, 12}, {20, 21}}},
          {39, 39, {{0, 5}, {11, 13}, {20, 22}}},
          {40, 40, {{0, 4}, {11, 13}, {20, 22}}},
          {41, 41, {{0, 3}, {12, 14}, {19, 22}}},
          {42, 42, {{0, 2}, {12, 15}, {17, 22}}},
          {43, 43, {{0, 1}, {13, 20}}},
          {44, 44, {{13, 18}}},
          {45, 45, {{14, 16}}},
      }};
    case MaskId::Outline48:
      return {48, 69, kByRow, {
          {0, 8, {{0, Y}}},
          {9, 43, {{0, 3}, {Y - 4, Y}}},
          {44, 44, {{0, 3}, {39, 44}}},
          {45, 45, {{0, 3}, {24, 45}}},
          {46, 46, {{0, 3}, {24, 46}}},
          {47, 47, {{0, 3}, {14}, {24, 47}}},
          {48, 48, {{0, 3}, {13, 14}, {25, 47}}},
          {49, 49, {{0, 3}, {12, 15}, {25, 29}}},
          {50, 50, {{0, 3}, {11, 15}, {26, 29}}},
          {51, 51, {{0, 3}, {10, 16}, {26, 30}}},
          {52, 52, {{0, 3}, {9, 16}, {27, 30}}},
          {53, 53, {{0, 3}, {8, 17}, {27, 31}}},
          {54, 54, {{0, 3}, {7, 12}, {14, 17}, {28, 31}}},
          {55, 55, {{0, 3}, {6, 11}, {15, 18}, {28, 32}}},
          {56, 56, {{0, 3}, {5, 10}, {15, 18}, {29, 32}}},
          {57, 57, {{0, 9}, {16, 19}, {29, 33}}},
          {58, 58, {{0, 8}, {16, 19}, {30, 33}}},
          {59, 59, {{0, 7}, {17, 20}, {30, 34}}},
          {60, 60, {{0, 6}, {17, 20}, {31, 34}}},
          {61, 61, {{0, 5}, {18, 21}, {30, 35}}},
          {62, 62, {{0, 4}, {18, 21}, {28, 34}}},
          {63, 63, {{0, 3}, {19, 22}, {26, 33}}},
          {64, 64, {{0, 2}, {19, 31}}},
          {65, 65, {{0, 1}, {20, 29}}},
          {66, 66, {{20, 27}}},
          {67, 67, {{21, 25}}},
          {68, 68, {{21, 23}}},
      }};
    // The size is that of the whole memo picture, and the positions count from its top-left
    // corner, since paint_mask adds no offset.
    case MaskId::MemoArrow:
      // Only the top-left 48 x 64 corner of the memo picture carries the arrow.
      return {323, 491, kByRow, {
          {0, 5, {{0, Y + 4}}},
          {6, 39, {{0, 3}, {Y - 1, Y + 4}}},
          {40, 40, {{0, 3}, {24, 44}}},
          {41, 41, {{0, 3}, {24, 45}}},
          {42, 42, {{0, 3}, {25, 46}}},
          {43, 43, {{0, 3}, {14, 15}, {25, 47}}},
          {44, 44, {{0, 3}, {13, 15}, {26, 29}}},
          {45, 45, {{0, 3}, {12, 16}, {27, 30}}},
          {46, 46, {{0, 3}, {11, 16}, {27, 30}}},
          {47, 47, {{0, 3}, {10, 17}, {28, 31}}},
          {48, 48, {{0, 3}, {9, 17}, {28, 32}}},
          {49, 49, {{0, 3}, {8, 12}, {14, 18}, {29, 33}}},
          {50, 50, {{0, 3}, {7, 11}, {15, 18}, {29, 33}}},
          {51, 51, {{0, 3}, {6, 10}, {15, 19}, {30, 34}}},
          {52, 52, {{0, 3}, {5, 9}, {16, 19}, {30, 34}}},
          {53, 53, {{0, 8}, {16, 20}, {31, 35}}},
          {54, 54, {{0, 7}, {17, 20}, {31, 35}}},
          {55, 55, {{0, 6}, {17, 21}, {32, 36}}},
          {56, 56, {{0, 5}, {18, 22}, {30, 36}}},
          {57, 57, {{0, 4}, {18, 22}, {28, 36}}},
          {58, 58, {{0, 3}, {19, 23}, {26, 34}}},
          {59, 59, {{0, 2}, {19, 31}}},
          {60, 60, {{0, 1}, {20, 31}}},
          {61, 61, {{0}, {21, 29}}},
          {62, 62, {{21, 27}}},
          {63, 63, {{22, 25}}},
      }};
    case MaskId::Complementary15:
      // Column by column: each line is a column, each run a span of rows.
      return {15, 22, kByColumn, {
          {0, 0, {{0, 20}}},
          {1, 1, {{1, 19}}},
          {2, 2, {{2, 18}}},
          {3, 3, {{3, 17}}},
          {4, 4, {{4, 17}}},
          {5, 5, {{5, 18}}},
          {6, 6, {{6, 20}}},
          {7, 7, {{7, 21}}},
          {8, 8, {{8, 15}, {17, 20}}},
          {9, 9, {{9, 14}, {19}}},
          {10, 10, {{10, 14}}},
          {11, 11, {{11, 14}}},
          {12, 12, {{12, 14}}},
          {13, 13, {{13, 14}}},
          {14, 14, {{14}}},
      }};
  }
  // Reached only by a value that matches no case. The mask then has no size and no pixels, so
  // painting it changes nothing.
  return {0, 0, kByRow, {}};
}

// Both ends of a run are worked out anew for each line: Fill15's {2, Y - 2} gives the pixels (2,
// 5) and (3, 5) in row 5. Rows and columns are told apart here alone, so a finished mask holds
// plain x, y positions either way.
CursorMask expand(const MaskTable& table) {
  CursorMask mask{table.width, table.height, {}};
  for (const Lines& lines : table.lines)
    for (int line = lines.first_line; line <= lines.last_line; ++line)
      for (const Run& run : lines.runs)
        for (int along = run.first.at(line); along <= run.last.at(line); ++along)
          mask.pixels.push_back(table.by_column ? MaskPixel{line, along} : MaskPixel{along, line});
  return mask;
}

// A new shape needs a case in mask_table and an entry here. The value of each id serves as an
// index into an array of this length, so the ids must run from 0 without gaps; their order in this
// list does not matter.
constexpr std::array kAllMasks = {
    MaskId::Fill15,    MaskId::Fill20,    MaskId::Fill32,    MaskId::Fill48,
    MaskId::Outline15, MaskId::Outline20, MaskId::Outline32, MaskId::Outline48,
    MaskId::MemoArrow, MaskId::Complementary15,
};

}  // namespace

// Searches the list from the start until a pixel matches, so a miss costs a pass over the whole
// mask. A position outside the picture is simply not found.
bool CursorMask::contains(int x, int y) const {
  return std::any_of(pixels.begin(), pixels.end(),
                     [x, y](const MaskPixel& pixel) { return pixel.x == x && pixel.y == y; });
}

const CursorMask& cursor_mask(MaskId id) {
  // Filled once, by the first call for whichever id; C++ makes other threads wait until that is
  // done. The returned reference stays valid until the program exits.
  static const std::array<CursorMask, kAllMasks.size()> masks = [] {
    std::array<CursorMask, kAllMasks.size()> expanded;
    // Stored by the id's value and not by its place in kAllMasks, because the lookup below indexes
    // with the id directly and without a range check.
    for (MaskId each : kAllMasks) expanded[std::size_t(each)] = expand(mask_table(each));
    return expanded;
  }();
  return masks[std::size_t(id)];
}

// Sets the mask's pixels alone and leaves the rest of the picture as it was. Painting the same
// mask again in another colour therefore replaces the old colour completely, which is how the
// outlines and the memo arrow follow a colour change. The mask's size is not compared with the
// picture's here.
void paint_mask(TBitmap& picture, const CursorMask& mask, TColor color) {
  for (const MaskPixel& pixel : mask.pixels) picture.SetPixel(pixel.x, pixel.y, color);
}
