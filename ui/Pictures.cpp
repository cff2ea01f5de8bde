#include "ui/Pictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "cursors/Masks.h"

namespace pictures {

namespace {

// ---------------------------------------------------------------------------------------------
// Four-colour disc

// The coloured columns of each row of the disc, first to last; column 16 is left black.
struct RowSpan {
  int first;
  int last;  // first > last: nothing coloured
};

constexpr std::array<RowSpan, 32> kDiscRows = {{
    {13, 19}, {10, 21}, {8, 23},  {7, 25},  {5, 26},  {4, 27},  {4, 27},  {3, 28},
    {2, 29},  {2, 29},  {1, 30},  {1, 30},  {1, 30},  {0, 31},  {0, 31},  {0, 31},
    {1, 0},   {0, 31},  {0, 31},  {0, 31},  {1, 30},  {1, 30},  {2, 29},  {2, 29},
    {3, 28},  {4, 28},  {4, 27},  {5, 26},  {6, 24},  {8, 23},  {10, 21}, {13, 19},
}};

constexpr int kCross = 16;

struct Quadrant {
  TColor pure;
  TColor near;  // the shade along the cross and at the top and bottom of the rim
};

Quadrant disc_quadrant(int x, int y) {
  const bool left = x < kCross;
  const bool top = y < kCross;
  if (top)
    return left ? Quadrant{RGB(255, 255, 0), RGB(254, 254, 0)} : Quadrant{RGB(0, 255, 255), RGB(0, 254, 254)};
  return left ? Quadrant{RGB(0, 255, 0), RGB(0, 254, 0)} : Quadrant{RGB(255, 0, 0), RGB(254, 0, 0)};
}

// ---------------------------------------------------------------------------------------------
// Small helpers

int clamp_byte(double value) { return std::clamp(int(std::lround(value)), 0, 255); }

TColor mix(TColor from, TColor to, double amount) {
  amount = std::clamp(amount, 0.0, 1.0);
  auto channel = [&](int a, int b) { return clamp_byte(a + (b - a) * amount); };
  return RGB(channel(GetRValue(from), GetRValue(to)), channel(GetGValue(from), GetGValue(to)),
             channel(GetBValue(from), GetBValue(to)));
}

double distance_to_segment(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// Signed distance from a point to a rectangle with rounded corners (negative inside).
double rounded_rect_distance(double px, double py, double left, double top, double right, double bottom,
                             double radius) {
  const double cx = (left + right) / 2, cy = (top + bottom) / 2;
  const double hx = (right - left) / 2 - radius, hy = (bottom - top) / 2 - radius;
  const double qx = std::abs(px - cx) - hx, qy = std::abs(py - cy) - hy;
  const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
  return outside + std::min(std::max(qx, qy), 0.0) - radius;
}

// ---------------------------------------------------------------------------------------------
// Cursor pictures

MaskId fill_mask_of(int size) {
  switch (size) {
    case 15: return MaskId::Fill15;
    case 20: return MaskId::Fill20;
    case 32: return MaskId::Fill32;
    case 48: return MaskId::Fill48;
    default: throw std::invalid_argument("no fill arrow of this size");
  }
}

MaskId outline_mask_of(int size) {
  switch (size) {
    case 15: return MaskId::Outline15;
    case 20: return MaskId::Outline20;
    case 32: return MaskId::Outline32;
    case 48: return MaskId::Outline48;
    default: throw std::invalid_argument("no outline picture of this size");
  }
}

// The area an outline arrow closes in: the outline itself and every pixel that cannot be
// reached from the picture's border without crossing it.
std::vector<bool> closed_area(const CursorMask& outline) {
  const int width = outline.width, height = outline.height;
  std::vector<bool> wall(std::size_t(width * height), false);
  for (const MaskPixel& p : outline.pixels) wall[std::size_t(p.y * width + p.x)] = true;

  std::vector<bool> outside(wall.size(), false);
  std::vector<MaskPixel> pending;
  auto reach = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    const std::size_t at = std::size_t(y * width + x);
    if (wall[at] || outside[at]) return;
    outside[at] = true;
    pending.push_back({x, y});
  };
  for (int x = 0; x < width; ++x) { reach(x, 0); reach(x, height - 1); }
  for (int y = 0; y < height; ++y) { reach(0, y); reach(width - 1, y); }
  while (!pending.empty()) {
    const MaskPixel p = pending.back();
    pending.pop_back();
    reach(p.x + 1, p.y);
    reach(p.x - 1, p.y);
    reach(p.x, p.y + 1);
    reach(p.x, p.y - 1);
  }
  std::vector<bool> area(wall.size());
  for (std::size_t i = 0; i < area.size(); ++i) area[i] = !outside[i];
  return area;
}

// Touch-ups of the closed outline area that give each complementary arrow its final shape: the
// 20-pixel arrow loses the corner of its shoulder and the stub under its tail, the 48-pixel
// arrow closes the top of the notch between tail and left edge.
struct AreaTouchUp {
  int size;
  bool add;
  int x, y;
};

constexpr std::array<AreaTouchUp, 7> kTouchUps = {{
    {20, false, 19, 19}, {20, false, 19, 20}, {20, false, 18, 20},
    {20, false, 0, 27},  {20, false, 9, 28},  {20, false, 10, 28},
    {48, true, 13, 54},
}};

// The highlight near the tip: a short streak along the left edge, one column wide on the small
// arrows and two on the large ones, each column ending in a slightly dimmer pixel.
void paint_tip_highlight(TBitmap& picture, int size) {
  const int columns = size >= 32 ? 2 : 1;
  const int length = size == 15 ? 3 : size == 20 ? 4 : size == 32 ? 6 : 9;
  for (int column = 1; column <= columns; ++column) {
    const int first = column + 1;
    const int run = length - (column - 1) * 2;
    for (int row = first; row < first + run; ++row)
      picture.SetPixel(column, row, row == first + run - 1 ? RGB(240, 240, 240) : clWhite);
  }
}

// ---------------------------------------------------------------------------------------------
// Window icon

struct Point {
  double x, y;
};

// The pointer of the window icon, corner by corner; the tip sits on pixel (8, 4).
constexpr std::array<Point, 7> kIconArrow = {{
    {7.9, 3.9},    // tip
    {7.9, 24.6},   // foot of the left edge
    {12.2, 20.6},  // notch
    {15.7, 27.2},  // tail, lower left
    {20.3, 25.3},  // tail, lower right
    {16.9, 19.7},  // tail, upper right
    {25.0, 19.7},  // shoulder, end of the slanted edge
}};

bool inside_polygon(const std::array<Point, 7>& polygon, double x, double y) {
  bool inside = false;
  for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const Point& a = polygon[i];
    const Point& b = polygon[j];
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

// A small letter A in the top-right part of the icon.
constexpr std::array<const char*, 8> kIconLetter = {{
    ".XX.",
    "X..X",
    "X..X",
    "X..X",
    "XXXX",
    "X..X",
    "X..X",
    "X..X",
}};
constexpr int kIconLetterLeft = 21;
constexpr int kIconLetterTop = 4;

constexpr std::uint32_t argb(int alpha, TColor color) {
  return std::uint32_t(alpha) << 24 | (pixel_from_color(color) & 0xFFFFFF);
}

}  // namespace

TBitmap four_colour_disc() {
  TBitmap disc(32, 32);
  for (int y = 0; y < 32; ++y) {
    const RowSpan span = kDiscRows[std::size_t(y)];
    for (int x = span.first; x <= span.last; ++x) {
      if (x == kCross) continue;
      const Quadrant quadrant = disc_quadrant(x, y);
      const bool beside_cross = x == kCross - 1 || x == kCross + 1 || y == kCross - 1 || y == kCross + 1;
      const bool rim_end = (y == 0 || y == 31) && (x == span.first || x == span.last);
      disc.SetPixel(x, y, beside_cross || rim_end ? quadrant.near : quadrant.pure);
    }
  }
  return disc;
}

TBitmap lamp_bar() {
  TBitmap bar(93, 3);
  const TColor dim = RGB(0x73, 0xF2, 0x63);
  const TColor bright = RGB(0x82, 0xFE, 0x78);
  // The light gathers towards the right end; the lower rows fall off a little, as on a lit tube.
  constexpr std::array<double, 3> row_light = {1.0, 0.93, 0.86};
  for (int y = 0; y < bar.Height(); ++y)
    for (int x = 0; x < bar.Width(); ++x) {
      const double along = double(x) / double(bar.Width() - 1);
      bar.SetPixel(x, y, mix(dim, bright, along * along * row_light[std::size_t(y)]));
    }
  return bar;
}

TBitmap close_glyph() {
  TBitmap glyph(23, 24);
  const TColor red = RGB(255, 0, 0);
  const TColor dark_red = RGB(242, 0, 0);
  const TColor orange = RGB(255, 128, 0);
  const TColor yellow = RGB(255, 255, 0);
  for (int y = 0; y < glyph.Height(); ++y)
    for (int x = 0; x < glyph.Width(); ++x) {
      const double px = x + 0.5, py = y + 0.5;
      const double edge = rounded_rect_distance(px, py, 1, 1, 22, 23, 4.0);
      if (edge > 0) continue;  // the black surround
      if (edge > -1) {
        glyph.SetPixel(x, y, clWhite);
        continue;
      }
      TColor colour = (x >= 19 || y >= 20) ? dark_red : red;
      // The highlight: yellow in the corner, orange further in, fading into the red.
      const double glow = 1.0 - std::hypot(px - 2.5, py - 2.5) / 8.0;
      if (glow > 0)
        colour = glow > 0.5 ? mix(orange, yellow, (glow - 0.5) * 2) : mix(colour, orange, glow * 2);
      // The X, two white bars with softened edges.
      const double bar = std::min(distance_to_segment(px, py, 6.5, 7.0, 16.5, 17.0),
                                  distance_to_segment(px, py, 16.5, 7.0, 6.5, 17.0));
      const double cover = std::clamp(2.0 - bar, 0.0, 1.0);
      glyph.SetPixel(x, y, mix(colour, clWhite, cover));
    }
  return glyph;
}

TIcon window_icon(int size) {
  TIcon icon(size, size);
  const TColor body = RGB(0x80, 0xFF, 0xFF);
  const TColor outline = RGB(20, 38, 48);
  // The design lies on a 32 x 32 grid: each pixel takes what the grid has at its centre.
  const double grid_per_pixel = 32.0 / size;
  auto on_grid = [grid_per_pixel](int pixel) { return (pixel + 0.5) * grid_per_pixel; };
  auto in_arrow = [&](int x, int y) { return inside_polygon(kIconArrow, on_grid(x), on_grid(y)); };
  // The outline is about one grid pixel wide, and never thinner than one pixel.
  const int outline_width = std::max(1, size / 32);
  for (int y = 0; y < icon.Height(); ++y)
    for (int x = 0; x < icon.Width(); ++x) {
      if (!in_arrow(x, y)) continue;
      bool edge = false;
      for (int dy = -outline_width; dy <= outline_width && !edge; ++dy)
        for (int dx = -outline_width; dx <= outline_width && !edge; ++dx) edge = !in_arrow(x + dx, y + dy);
      icon.SetArgb(x, y, argb(255, edge ? outline : body));
    }
  for (int y = 0; y < icon.Height(); ++y)
    for (int x = 0; x < icon.Width(); ++x) {
      const int row = int(on_grid(y)) - kIconLetterTop;
      const int column = int(on_grid(x)) - kIconLetterLeft;
      if (row >= 0 && row < int(kIconLetter.size()) && column >= 0 && column < 4 &&
          kIconLetter[std::size_t(row)][column] == 'X')
        icon.SetArgb(x, y, argb(255, RGB(0, 0, 255)));
    }
  return icon;
}

TBitmap fill_arrow(MaskId fill) {
  const CursorMask& mask = cursor_mask(fill);
  TBitmap picture(mask.width, mask.height);
  paint_mask(picture, mask, clWhite);
  return picture;
}

TBitmap fill_arrow(int size) { return fill_arrow(fill_mask_of(size)); }

TBitmap outline_picture(MaskId outline) {
  const CursorMask& mask = cursor_mask(outline);
  return TBitmap(mask.width, mask.height);
}

TBitmap outline_picture(int size) { return outline_picture(outline_mask_of(size)); }

TBitmap complementary_arrow(int size) {
  const TColor green = RGB(0, 255, 0);
  if (size == 15) {
    // The smallest arrow has the shape of the live preview that later paints over it.
    const CursorMask& shape = cursor_mask(MaskId::Complementary15);
    TBitmap picture(shape.width, shape.height);
    paint_mask(picture, shape, green);
    paint_tip_highlight(picture, size);
    return picture;
  }
  const CursorMask& outline = cursor_mask(outline_mask_of(size));
  std::vector<bool> area = closed_area(outline);
  for (const AreaTouchUp& touch : kTouchUps)
    if (touch.size == size) area[std::size_t(touch.y * outline.width + touch.x)] = touch.add;
  TBitmap picture(outline.width, outline.height);
  for (int y = 0; y < outline.height; ++y)
    for (int x = 0; x < outline.width; ++x)
      if (area[std::size_t(y * outline.width + x)]) picture.SetPixel(x, y, green);
  paint_tip_highlight(picture, size);
  return picture;
}

}  // namespace pictures
