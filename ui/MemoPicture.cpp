// The memo picture: a long-eared eagle owl perched on a branch, holding a large blank memo in
// its talons and wing tips, with the word "Memo" above the memo, in an upright oval vignette.
//
// The picture is painted like a small renderer would: every sample point asks the scene what it
// sees there, layer by layer from the front until a layer covers it fully, and lays the layers it
// met over each other from the back. Shapes are described by signed distances, so their edges
// come out soft without extra samples; plumage, bark and iris get their texture from hashed
// value noise, which makes the picture the same on every run.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "ui/Pictures.h"

namespace pictures {

namespace {

constexpr int kWidth = 323;
constexpr int kHeight = 491;

// ---------------------------------------------------------------------------------------------
// Colours and blending (channels 0..255)

struct Rgb {
  float r = 0, g = 0, b = 0;
};

Rgb operator*(Rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }

Rgb mix(Rgb a, Rgb b, float t) {
  t = std::clamp(t, 0.f, 1.f);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

float clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

float smoothstep(float edge0, float edge1, float x) {
  const float t = clamp01((x - edge0) / (edge1 - edge0));
  return t * t * (3 - 2 * t);
}

// How much of a shape covers a point, from the signed distance to its edge (negative inside).
float cover(float distance, float softness = 0.6f) { return clamp01(0.5f - distance / (2 * softness)); }

// ---------------------------------------------------------------------------------------------
// Deterministic noise

float lattice(int x, int y, std::uint32_t seed) {
  std::uint32_t h = std::uint32_t(x) * 0x8da6b343u ^ std::uint32_t(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 15;
  h *= 0x2c1b3c6du;
  h ^= h >> 12;
  h *= 0x297a2d39u;
  h ^= h >> 15;
  // The same float as dividing by 0xFFFFFF, for every 24-bit value, only quicker.
  return float(double(h & 0xFFFFFFu) * (1.0 / 0xFFFFFFu));
}

// The integer at or below a value, for values well inside the range of int.
int floor_int(float v) {
  const int i = int(v);
  return float(i) > v ? i - 1 : i;
}

// Smooth value noise in 0..1 with features about one unit apart.
float noise(float x, float y, std::uint32_t seed) {
  const int ix = floor_int(x), iy = floor_int(y);
  float fx = x - float(ix), fy = y - float(iy);
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  const float top = lattice(ix, iy, seed) + (lattice(ix + 1, iy, seed) - lattice(ix, iy, seed)) * fx;
  const float bottom =
      lattice(ix, iy + 1, seed) + (lattice(ix + 1, iy + 1, seed) - lattice(ix, iy + 1, seed)) * fx;
  return top + (bottom - top) * fy;
}

// Several octaves of noise, 0..1.
float fbm(float x, float y, int octaves, std::uint32_t seed) {
  float sum = 0, amplitude = 0.5f, total = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += noise(x, y, seed + std::uint32_t(i) * 101u) * amplitude;
    total += amplitude;
    x = x * 2.03f + 17.1f;
    y = y * 2.03f + 5.3f;
    amplitude *= 0.5f;
  }
  return sum / total;
}

// ---------------------------------------------------------------------------------------------
// Shapes

struct Vec {
  float x, y;
};

Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator*(Vec a, float k) { return {a.x * k, a.y * k}; }
float dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
float length(Vec a) { return std::sqrt(dot(a, a)); }

Vec rotate(Vec p, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return {c * p.x - s * p.y, s * p.x + c * p.y};
}

// Approximate signed distance to an axis-aligned ellipse around the origin.
float ellipse(Vec p, float rx, float ry) {
  const float k0 = std::sqrt(p.x * p.x / (rx * rx) + p.y * p.y / (ry * ry));
  const float k1 = std::sqrt(p.x * p.x / (rx * rx * rx * rx) + p.y * p.y / (ry * ry * ry * ry));
  if (k1 < 1e-6f) return -std::min(rx, ry);
  return k0 * (k0 - 1) / k1;
}

float ellipse_at(Vec p, Vec centre, float rx, float ry, float angle = 0) {
  const Vec local = p - centre;
  return ellipse(angle == 0 ? local : rotate(local, -angle), rx, ry);
}

float segment(Vec p, Vec a, Vec b) {
  const Vec ab = b - a;
  const float t = clamp01(dot(p - a, ab) / dot(ab, ab));
  return length(p - (a + ab * t));
}

// Smooth union of two distances, blending over about k pixels.
float smooth_union(float a, float b, float k) {
  const float h = clamp01(0.5f + 0.5f * (b - a) / k);
  return b + (a - b) * h - k * h * (1 - h);
}

// A point on a quadratic curve.
Vec bezier(Vec a, Vec control, Vec b, float t) {
  const float u = 1 - t;
  return a * (u * u) + control * (2 * u * t) + b * (t * t);
}

// Where a point lies against a tapering stroke.
struct StrokeHit {
  float distance;  // to the edge of the stroke, negative inside
  float along;     // 0 at the start of the stroke, 1 at its end
  float across;    // -1 .. 1 from one edge to the other
};

// A stroke along a quadratic curve that tapers from one width to another, followed as a chain
// of short straight pieces that are laid out once.
class TaperedStroke {
 public:
  // Further than this beyond the edge of a stroke, no part of the picture looks at the hit.
  static constexpr float kReach = 3.f;

  TaperedStroke(Vec a, Vec control, Vec b, float width_start, float width_end)
      : width_start_(width_start), width_end_(width_end) {
    Vec previous = a;
    for (int i = 1; i <= kSteps; ++i) {
      const Vec next = bezier(a, control, b, float(i) / kSteps);
      Piece& piece = pieces_[std::size_t(i - 1)];
      piece.start = previous;
      piece.direction = next - previous;
      piece.length_squared = dot(piece.direction, piece.direction);
      piece.length = length(piece.direction);
      // A point further from the piece's box than this is beyond kReach from its edge.
      const float widest = std::max(width_at(float(i - 1) / kSteps), width_at(float(i) / kSteps)) / 2;
      const float margin = widest + kReach + 1;
      piece.low = {std::min(previous.x, next.x) - margin, std::min(previous.y, next.y) - margin};
      piece.high = {std::max(previous.x, next.x) + margin, std::max(previous.y, next.y) + margin};
      low_ = {std::min(low_.x, piece.low.x), std::min(low_.y, piece.low.y)};
      high_ = {std::max(high_.x, piece.high.x), std::max(high_.y, piece.high.y)};
      previous = next;
    }
  }

  // The nearest point of the stroke. Points further than kReach beyond its edge may come back
  // as a miss (a huge distance) instead.
  StrokeHit hit(Vec p) const {
    if (!inside(p, low_, high_)) return {1e9f, 0, 0};
    return nearest_piece(p);
  }

 private:
  static constexpr int kSteps = 20;

  struct Piece {
    Vec start, direction;
    float length_squared, length;
    Vec low, high;  // the box that holds every point within kReach of the piece's edge
  };

  StrokeHit nearest_piece(Vec p) const {
    StrokeHit best{1e9f, 0, 0};
    for (int i = 1; i <= kSteps; ++i) {
      const Piece& piece = pieces_[std::size_t(i - 1)];
      if (!inside(p, piece.low, piece.high)) continue;
      const Vec d = piece.direction;
      const float s = clamp01(dot(p - piece.start, d) / piece.length_squared);
      const float along = (float(i - 1) + s) / kSteps;
      const float half_width = width_at(along) / 2;
      const Vec offset = p - (piece.start + d * s);
      const float distance = length(offset) - half_width;
      if (distance < best.distance) {
        const float side = (d.x * offset.y - d.y * offset.x) / piece.length;
        best = {distance, along, std::clamp(side / std::max(half_width, 0.5f), -1.f, 1.f)};
      }
    }
    return best;
  }

  static bool inside(Vec p, Vec low, Vec high) {
    return p.x >= low.x && p.x <= high.x && p.y >= low.y && p.y <= high.y;
  }
  float width_at(float along) const { return width_start_ + (width_end_ - width_start_) * along; }

  float width_start_, width_end_;
  std::array<Piece, kSteps> pieces_{};
  Vec low_{1e9f, 1e9f}, high_{-1e9f, -1e9f};
};

// Lights a round body (an ellipsoid seen from the front) from the upper left.
float round_light(Vec p, Vec centre, float rx, float ry) {
  const float u = (p.x - centre.x) / rx, v = (p.y - centre.y) / ry;
  const float z = std::sqrt(std::max(0.f, 1 - u * u - v * v));
  const float lambert = std::max(0.f, -0.45f * u - 0.55f * v + 0.70f * z);
  return 0.50f + 0.62f * lambert;
}

// ---------------------------------------------------------------------------------------------
// The scene

constexpr Vec kVignetteCentre{kWidth / 2.f, kHeight / 2.f};
constexpr float kVignetteRx = kWidth / 2.f;
constexpr float kVignetteRy = kHeight / 2.f;

constexpr Vec kHeadCentre{161.5f, 160.f};
constexpr float kHeadRx = 100.f, kHeadRy = 86.f;
constexpr Vec kBodyCentre{161.5f, 322.f};
constexpr float kBodyRx = 124.f, kBodyRy = 150.f;

constexpr std::array<Vec, 2> kEyes = {{{121.5f, 153.f}, {201.5f, 153.f}}};
constexpr float kIrisRadius = 27.f;
constexpr float kPupilRadius = 12.5f;

constexpr Vec kMemoCentre{161.5f, 356.f};
constexpr float kMemoRx = 104.f, kMemoRy = 68.f;

constexpr std::array<float, 2> kFeetX = {{127.f, 196.f}};

struct Layer {
  float alpha;
  Rgb colour;
};

Rgb over(Rgb below, const Layer& layer) { return mix(below, layer.colour, layer.alpha); }

// One layer laid over another, as a single layer.
Layer stack(const Layer& below, const Layer& above) {
  const float alpha = above.alpha + below.alpha * (1 - above.alpha);
  if (alpha <= 0) return {0, {}};
  return {alpha, mix(below.colour, above.colour, above.alpha / alpha)};
}

// The branch the owl sits on: its centre line and half thickness at a column.
float branch_centre(float x) { return 446.f - 0.08f * (x - 161.5f) + 4.f * std::sin(x * 0.021f); }
float branch_half(float x) { return 14.f + 2.f * std::sin(x * 0.05f + 1.f); }

Rgb background(Vec p) {
  // Dark woodland at dusk: warm light behind the owl's head, falling off to deep brown.
  const float glow = std::exp(-length((p - Vec{150.f, 150.f}) * (1 / 190.f)) * 1.6f);
  Rgb colour = mix(Rgb{16, 14, 12}, Rgb{70, 62, 46}, glow);
  const float mottle = fbm(p.x * 0.012f, p.y * 0.012f, 4, 11u);
  colour = colour * (0.75f + 0.5f * mottle);
  // Out-of-focus leaves catching the light.
  struct Bokeh {
    Vec centre;
    float radius;
    Rgb colour;
  };
  constexpr std::array<Bokeh, 7> kBokeh = {{
      {{48, 150}, 20, {120, 110, 70}},  {{285, 110}, 26, {110, 100, 62}}, {{272, 228}, 15, {96, 90, 58}},
      {{36, 270}, 17, {88, 80, 52}},    {{250, 40}, 14, {120, 108, 72}},  {{300, 330}, 12, {80, 76, 50}},
      {{20, 200}, 10, {100, 92, 60}},
  }};
  for (const Bokeh& b : kBokeh) {
    // Beyond its soft rim a light adds nothing.
    const Vec r = p - b.centre;
    if (dot(r, r) > (b.radius + 4) * (b.radius + 4)) continue;
    const float d = length(r) - b.radius;
    const float a = 0.32f * cover(d, 3.f) * (0.8f + 0.2f * smoothstep(-b.radius, 0.f, d));
    colour = mix(colour, b.colour, a);
  }
  return colour;
}

Layer branch(Vec p) {
  const float centre = branch_centre(p.x);
  const float half = branch_half(p.x);
  const float across = (p.y - centre) / half;  // -1 at the top edge, 1 at the bottom
  const float d = std::abs(p.y - centre) - half;
  if (d > 2) return {0, {}};
  const float grooves = fbm(p.x * 0.05f, p.y * 0.45f, 4, 23u);
  const float lichen = smoothstep(0.62f, 0.75f, fbm(p.x * 0.06f, p.y * 0.09f, 3, 29u));
  Rgb bark = mix(Rgb{58, 45, 34}, Rgb{150, 124, 96}, grooves);
  bark = mix(bark, Rgb{118, 120, 96}, lichen * 0.3f);
  const float light = 0.45f + 0.75f * std::max(0.f, 1 - (across + 0.45f) * (across + 0.45f));
  return {cover(d, 0.8f), bark * light};
}

// A field of overlapping feathers arranged like roof tiles: each row of feathers lies over the
// roots of the row below, so what shows of a feather is its rounded tip. Returns a brightness
// factor around 1 and the dark shaft streak of the feather under the point.
struct Plumage {
  float shade;
  float shaft;
};

// Something in every cell of a grid whose odd rows are shifted by half a cell, worked out once
// for all the cells that cover the picture and a margin around it.
template <typename Cell>
class StaggeredGrid {
 public:
  // Cells are width x height; make(row, column, offset) gives a cell, offset being the shift of
  // its row.
  template <typename MakeCell>
  StaggeredGrid(float width, float height, MakeCell make)
      : cell_w(width),
        cell_h(height),
        first_row_(int(std::floor(-kMargin / height)) - 3),
        first_column_(int(std::floor(-kMargin / width)) - 3),
        rows_(int((kHeight + 2 * kMargin) / height) + 6),
        columns_(int((kWidth + 2 * kMargin) / width) + 6) {
    cells_.reserve(std::size_t(rows_) * std::size_t(columns_));
    for (int row = first_row_; row < first_row_ + rows_; ++row)
      for (int c = first_column_; c < first_column_ + columns_; ++c)
        cells_.push_back(make(row, c, row_offset(row)));
  }

  const float cell_w, cell_h;

  float row_offset(int row) const { return (row & 1) ? cell_w * 0.5f : 0.f; }
  const Cell& at(int row, int c) const {
    return cells_[std::size_t(row - first_row_) * std::size_t(columns_) + std::size_t(c - first_column_)];
  }

 private:
  // Far more than anything in a cell reaches, or any warp moves a point, beyond the picture.
  static constexpr float kMargin = 48.f;
  int first_row_, first_column_, rows_, columns_;
  std::vector<Cell> cells_;
};

// One feather: where it is rooted, its outline below the root and its own brightness.
struct Feather {
  Vec root;
  float radius_x, radius_y;
  float own_shade;
};

// The feathers of one stretch of plumage, and the seed of its noise.
struct FeatherField {
  std::uint32_t seed;
  StaggeredGrid<Feather> grid;
};

FeatherField feather_field(float cell_w, float cell_h, std::uint32_t seed) {
  return {seed, StaggeredGrid<Feather>(cell_w, cell_h, [&](int row, int c, float offset) {
            const float size = 0.85f + 0.3f * lattice(c, row, seed + 3u);
            return Feather{{offset + (float(c) + 0.5f + 0.45f * (lattice(c, row, seed) - 0.5f)) * cell_w,
                            (float(row) + 0.45f * (lattice(c, row, seed + 7u) - 0.5f)) * cell_h},
                           cell_w * 0.62f * size,
                           cell_h * 1.35f * size,
                           0.9f + 0.2f * lattice(c, row, seed + 5u)};
          })};
}

// How far out a point lies on a feather: below 1 inside its outline, 1 on it.
float feather_reach(const Feather& feather, Vec p) {
  return length(Vec{(p.x - feather.root.x) / feather.radius_x, (p.y - feather.root.y) / feather.radius_y});
}

// Whether a feather leaves a point out: a point above its root, or at least `reach` out on it
// (told without dividing).
bool leaves_out(const Feather& feather, Vec p, float reach) {
  return (p.y < feather.root.y) | (std::abs(p.x - feather.root.x) >= feather.radius_x * reach) |
         (p.y - feather.root.y >= feather.radius_y * reach);
}

Plumage feathers(Vec p, const FeatherField& field) {
  const StaggeredGrid<Feather>& grid = field.grid;
  const float cell_w = grid.cell_w, cell_h = grid.cell_h;
  const std::uint32_t seed = field.seed;
  // A gentle warp keeps the rows from lining up like bricks.
  p = p + Vec{7.f * (fbm(p.x * 0.025f, p.y * 0.025f, 2, seed + 1u) - 0.5f),
              7.f * (fbm(p.x * 0.025f, p.y * 0.025f, 2, seed + 2u) - 0.5f)};
  const float reach = cell_h * 1.7f;
  const int row_first = floor_int((p.y - reach) / cell_h);
  const int row_last = floor_int(p.y / cell_h);
  for (int row = row_first; row <= row_last; ++row) {
    const int column = floor_int((p.x - grid.row_offset(row)) / cell_w);
    // The nearest feather of the row whose outline holds the point.
    float best = 1.f;
    const Feather* nearest = nullptr;
    for (int c = column - 1; c <= column + 1; ++c) {
      const Feather& feather = grid.at(row, c);
      if (leaves_out(feather, p, 1.f)) continue;  // a feather grows downwards from its root
      const float reach_here = feather_reach(feather, p);
      if (reach_here < best) {
        best = reach_here;
        nearest = &feather;
      }
    }
    if (!nearest) continue;
    // The feather above casts a soft shadow just below its own tip, up to 3.5 pixels long.
    float gap = 9.f;
    const float shadow_reach = 1 + 4 / cell_h;
    for (int c = column - 2; c <= column + 2; ++c) {
      const Feather& above = grid.at(row - 1, c);
      if (leaves_out(above, p, shadow_reach)) continue;
      const float outside = (feather_reach(above, p) - 1.f) * cell_h;
      gap = std::min(gap, std::max(outside, 0.f));
    }
    const float tip = smoothstep(0.55f, 1.f, best);
    Plumage result;
    result.shade = nearest->own_shade * (0.86f + 0.22f * tip - 0.1f * smoothstep(0.96f, 1.f, best)) *
                   (0.72f + 0.28f * smoothstep(0.f, 3.5f, gap));
    const float shaft_x = std::abs(p.x - nearest->root.x) / nearest->radius_x;
    result.shaft = (1 - smoothstep(0.08f, 0.3f, shaft_x)) * smoothstep(0.2f, 0.7f, best);
    return result;
  }
  return {0.85f, 0.f};
}

// Fine barbs: a grain running along the feathers, which point downwards.
float barbs(Vec p, std::uint32_t seed) { return noise(p.x * 0.9f, p.y * 0.18f, seed) - 0.5f; }

// Bold dark drops down the breast, each on its own feather, ragged at the edge.
struct Drop {
  Vec top;
  float length;
  float strength;
};

float breast_streaks(Vec p) {
  static const StaggeredGrid<Drop> kDrops(15.f, 21.f, [](int r, int c, float offset) {
    constexpr float kCellW = 15.f, kCellH = 21.f;
    return Drop{{offset + (float(c) + 0.5f + 0.5f * (lattice(c, r, 211u) - 0.5f)) * kCellW,
                 (float(r) + 0.4f * (lattice(c, r, 213u) - 0.5f)) * kCellH},
                kCellH * (0.55f + 0.5f * lattice(c, r, 217u)),
                0.6f + 0.4f * lattice(c, r, 223u)};
  });
  const int row = floor_int(p.y / kDrops.cell_h);
  float strongest = 0;
  // The ragged edge is the same for every drop; it is worked out when a drop first needs it.
  float ragged = 0;
  bool have_ragged = false;
  for (int r = row - 1; r <= row; ++r) {
    const int column = floor_int((p.x - kDrops.row_offset(r)) / kDrops.cell_w);
    for (int c = column - 1; c <= column + 1; ++c) {
      const Drop& drop = kDrops.at(r, c);
      const float t = (p.y - drop.top.y) / drop.length;
      if (t < 0 || t > 1) continue;
      const float half = 0.8f + 3.f * std::sin(t * 3.14159f) * std::pow(t, 0.5f);
      if (!have_ragged) {
        ragged = 1.2f * (noise(p.x * 0.6f, p.y * 0.3f, 219u) - 0.5f);
        have_ragged = true;
      }
      const float d = std::abs(p.x - drop.top.x - 1.5f * std::sin(t * 2.f)) - half + ragged;
      strongest = std::max(strongest, cover(d, 0.9f) * drop.strength);
    }
  }
  return strongest;
}

float owl_distance(Vec p) {
  const float head = ellipse_at(p, kHeadCentre, kHeadRx, kHeadRy);
  const float body = ellipse_at(p, kBodyCentre, kBodyRx, kBodyRy);
  const float d = smooth_union(head, body, 30.f);
  if (std::abs(d) > 6) return d;
  // Loose feathers break up the outline.
  return d + 4.f * (noise(p.x * 0.35f, p.y * 0.35f, 311u) - 0.5f);
}

Layer owl_body(Vec p) {
  const float d = owl_distance(p);
  if (d > 2) return {0, {}};
  // Tawny buff on the chest, deeper brown towards the head and the flanks.
  const float chest = smoothstep(190.f, 260.f, p.y) * (1 - smoothstep(70.f, 125.f, std::abs(p.x - 161.5f)));
  Rgb base = mix(Rgb{140, 98, 60}, Rgb{196, 154, 104}, chest);
  const float tone = fbm(p.x * 0.02f, p.y * 0.02f, 3, 41u);
  base = base * (0.85f + 0.3f * tone);

  static const FeatherField kBodyFeathers = feather_field(11.f, 8.f, 43u);
  const Plumage plumage = feathers(p, kBodyFeathers);
  Rgb colour = base * plumage.shade;
  // Fine dark shafts on the crown, bold streaks down the breast, wavy barring on the belly.
  const float streak_mix = smoothstep(180.f, 240.f, p.y);
  colour = mix(colour, Rgb{48, 32, 22}, plumage.shaft * (0.4f - 0.15f * streak_mix));
  if (streak_mix > 0) {
    colour = mix(colour, Rgb{40, 27, 18}, breast_streaks(p) * streak_mix * 0.85f);
    const float wave = std::sin((p.y + 6.f * fbm(p.x * 0.05f, p.y * 0.05f, 2, 47u)) * 0.75f);
    colour = mix(colour, Rgb{70, 48, 32}, smoothstep(0.7f, 1.f, wave) * 0.35f * streak_mix);
  }
  colour = colour * (1 + 0.22f * barbs(p, 53u));

  // Round shapes: the head and the body each catch the light.
  const float head_weight = 1 - smoothstep(200.f, 245.f, p.y);
  const float light = round_light(p, kHeadCentre, kHeadRx + 10, kHeadRy + 10) * head_weight +
                      round_light(p, kBodyCentre, kBodyRx + 8, kBodyRy + 8) * (1 - head_weight);
  colour = colour * light;
  // A soft dark edge where the plumage turns away, and on the right a thin rim of evening
  // light from behind.
  colour = colour * (0.6f + 0.4f * smoothstep(0.f, -14.f, d));
  const float rim =
      smoothstep(-7.f, -1.f, d) * smoothstep(150.f, 260.f, p.x) * (1 - smoothstep(230.f, 330.f, p.y));
  colour = mix(colour, Rgb{236, 206, 160}, rim * 0.45f);
  return {cover(d, 0.9f), colour};
}

// The folded wings at the sides: mottled dark brown coverts, barred flight feathers below.
float wing_distance(Vec p, float side) {
  const Vec mirrored{side < 0 ? p.x : kWidth - p.x, p.y};
  return ellipse_at(mirrored, {66.f, 330.f}, 40.f, 128.f, 0.1f);
}

Layer wing(Vec p, float side) {
  const float d = wing_distance(p, side);
  if (d > 2) return {0, {}};
  const Vec local{side < 0 ? p.x : kWidth - p.x, p.y};
  static const FeatherField kLeftCoverts = feather_field(15.f, 11.f, 61u);
  static const FeatherField kRightCoverts = feather_field(15.f, 11.f, 67u);
  const Plumage coverts = feathers(p, side < 0 ? kLeftCoverts : kRightCoverts);
  const float blotch = smoothstep(0.48f, 0.66f, fbm(p.x * 0.07f, p.y * 0.05f, 4, 71u));
  Rgb colour = mix(Rgb{124, 88, 56}, Rgb{52, 36, 25}, blotch);
  // Buff spots on the coverts.
  const float spots = smoothstep(0.72f, 0.8f, noise(p.x * 0.16f, p.y * 0.12f, 73u));
  colour = mix(colour, Rgb{176, 138, 94}, spots * 0.5f);
  colour = colour * coverts.shade;
  // Flight feathers: long vanes down the lower wing with dark bars across them.
  const float lower = smoothstep(330.f, 370.f, p.y);
  if (lower > 0) {
    // Each flight feather is a long vane with its own pale edge; the bars across them waver.
    const float slant = local.x + (local.y - 330.f) * 0.12f;
    const float vane = std::fmod(slant + 1000.f, 11.f) / 11.f;
    const int feather = floor_int((slant + 1000.f) / 11.f);
    const float wobble = 4.f * (noise(local.x * 0.08f, local.y * 0.04f, 77u) - 0.5f);
    const float bar = smoothstep(
        0.35f, 0.95f,
        std::sin((local.y + wobble + 9.f * lattice(feather, 0, 75u)) * 0.3f - (local.x - 66.f) * 0.06f));
    Rgb flight = mix(Rgb{150, 112, 74}, Rgb{62, 43, 30}, bar * 0.7f);
    flight = flight * (0.78f + 0.3f * smoothstep(0.f, 0.9f, vane) - 0.2f * smoothstep(0.93f, 1.f, vane));
    colour = mix(colour, flight, lower);
  }
  colour = colour * (1 + 0.25f * barbs(p, 79u));
  colour = colour * round_light(local, {66.f, 330.f}, 52.f, 140.f);
  colour = colour * (0.55f + 0.45f * smoothstep(0.f, -10.f, d));
  return {cover(d, 0.9f), colour};
}

// The facial disc: two pale rounded fans of radiating feathers around the eyes, rimmed dark.
float disc_distance(Vec p) {
  const float left = ellipse_at(p, {kEyes[0].x - 4, kEyes[0].y + 6}, 52.f, 55.f);
  const float right = ellipse_at(p, {kEyes[1].x + 4, kEyes[1].y + 6}, 52.f, 55.f);
  return smooth_union(left, right, 12.f);
}

Layer facial_disc(Vec p) {
  const float d = disc_distance(p);
  if (d > 8) return {0, {}};
  const Vec eye = p.x < 161.5f ? kEyes[0] : kEyes[1];
  const Vec r = p - eye;
  const float angle = std::atan2(r.y, r.x);
  const float radius = length(r);
  const float rays = noise(angle * 28.f, radius * 0.06f, 83u);
  Rgb colour = mix(Rgb{176, 140, 100}, Rgb{210, 182, 146}, smoothstep(60.f, 30.f, radius));
  colour = colour * (0.82f + 0.3f * rays);
  // Thin dark rays close to the eye.
  colour = mix(colour, Rgb{80, 58, 40}, smoothstep(0.7f, 0.9f, rays) * 0.5f);
  // The rim: a ruff of dark feathers.
  const float rim = smoothstep(-10.f, -2.f, d);
  colour = mix(colour, Rgb{46, 32, 22} * (0.8f + 0.4f * rays), rim * 0.9f);
  colour = colour * round_light(p, kHeadCentre, kHeadRx + 20, kHeadRy + 20);
  return {cover(d, 1.2f) * 0.97f, colour};
}

// Pale brows above the eyes that sweep out towards the ear tufts, and the white throat.
Layer brows_and_throat(Vec p) {
  auto brow_stroke = [](float s) {
    return TaperedStroke({161.5f + s * 4, 140.f}, {161.5f + s * 30, 112.f}, {161.5f + s * 70, 108.f}, 16.f,
                         4.f);
  };
  static const std::array<TaperedStroke, 2> kBrows = {brow_stroke(-1.f), brow_stroke(1.f)};
  float alpha = 0;
  for (const TaperedStroke& stroke : kBrows) {
    const StrokeHit brow = stroke.hit(p);
    alpha = std::max(alpha, cover(brow.distance, 3.f) * (1 - 0.5f * brow.along));
  }
  // The throat: a fluffy white bib under the beak, frayed along its edge.
  const float bib = ellipse_at(p, {161.5f, 219.f}, 36.f, 12.f);
  if (bib < 10) {  // the frayed edge reaches 3 pixels out, and its soft edge 3 more
    const Vec chin = p - Vec{161.5f, 206.f};
    const float fluff = noise(std::atan2(chin.y, chin.x) * 9.f, length(chin) * 0.05f, 91u);
    const float throat = bib + 6.f * (fluff - 0.5f);
    alpha = std::max(alpha, cover(throat, 3.f) * 0.92f);
  }
  if (alpha <= 0) return {0, {}};
  const float grain = noise(p.x * 0.3f, p.y * 0.12f, 89u);
  Rgb colour = Rgb{232, 222, 204} * (0.88f + 0.14f * grain);
  return {alpha * (0.8f + 0.2f * grain), colour};
}

// The ear tufts: each a bundle of long feathers rising from behind the crown, tawny with dark
// streaks, fine fibres along their length and frayed tips.
Layer ear_tufts(Vec p) {
  if (p.y > 130 || p.y < 20) return {0, {}};
  // Left inner, left outer, right inner, right outer.
  auto bundle = [](int side, int strand) {
    const float s = side == 0 ? -1.f : 1.f, k = float(strand);
    const Vec base{161.5f + s * (52.f + 16.f * k), 124.f};
    const Vec tip{161.5f + s * (66.f + 18.f * k), 36.f + 14.f * k};
    const Vec control{161.5f + s * (50.f + 18.f * k), 84.f};
    return TaperedStroke(base, control, tip, 34.f - 6.f * k, 3.f);
  };
  static const std::array<TaperedStroke, 4> kBundles = {bundle(0, 0), bundle(0, 1), bundle(1, 0),
                                                         bundle(1, 1)};
  for (int side = 0; side < 2; ++side) {
    for (int strand = 0; strand < 2; ++strand) {  // the inner bundle lies in front
      const float k = float(strand);
      StrokeHit hit = kBundles[std::size_t(side * 2 + strand)].hit(p);
      if (hit.distance > 3) continue;  // out of reach even of the frayed ends
      // Frayed ends: single barbs stand out along the upper edges.
      const float fray = noise(hit.across * 6.f + k * 7.f, hit.along * 4.f, 301u + std::uint32_t(side));
      hit.distance += 4.f * smoothstep(0.35f, 1.f, hit.along) * (fray - 0.3f);
      if (hit.distance > 1.2f) continue;
      const float fibres = noise(hit.across * 10.f + k * 5.f, hit.along * 22.f, 97u + std::uint32_t(side));
      const float streaks = smoothstep(0.6f, 0.85f, noise(hit.across * 5.f + 3.f * k, hit.along * 2.f, 99u));
      Rgb colour = mix(Rgb{156, 116, 76}, Rgb{44, 30, 22}, 0.35f + 0.55f * streaks);
      colour = colour * (0.75f + 0.4f * fibres) * (0.85f + 0.1f * k);
      colour = colour * (0.8f + 0.2f * clamp01(-hit.distance / 3.f)) * (1.05f - 0.25f * hit.along);
      return {cover(hit.distance, 0.8f), colour};
    }
  }
  return {0, {}};
}

// The eyes: a dark eyelid ring, a glowing orange iris with fine fibres, the pupil and a catchlight.
Layer eye(Vec p) {
  for (const Vec& centre : kEyes) {
    const Vec r = p - centre;
    const float radius = length(r);
    if (radius > kIrisRadius + 6) continue;
    const float lid = radius - (kIrisRadius + 4.f);
    if (radius > kIrisRadius) {
      const Rgb ring = Rgb{40, 28, 20} * (0.8f + 0.3f * noise(p.x * 0.5f, p.y * 0.5f, 101u));
      return {cover(lid, 1.2f), ring};
    }
    const float angle = std::atan2(r.y, r.x);
    const float fibres = noise(angle * 40.f, radius * 0.15f, 103u);
    const float t = radius / kIrisRadius;
    Rgb iris = mix(Rgb{255, 196, 60}, Rgb{236, 110, 12}, smoothstep(0.45f, 0.95f, t));
    iris = iris * (0.85f + 0.25f * fibres);
    iris = mix(iris, Rgb{110, 44, 8}, smoothstep(0.86f, 1.f, t));  // the dark limbal ring
    // The upper lid shades the top of the eye.
    iris = iris * (0.55f + 0.45f * smoothstep(-kIrisRadius, -kIrisRadius * 0.2f, r.y));
    Rgb colour = mix(iris, Rgb{14, 10, 9}, cover(radius - kPupilRadius, 0.8f));
    // The wet surface: a soft window reflection and a small second glint.
    const float glint = cover(length(p - (centre + Vec{-8.f, -9.f})) - 5.5f, 1.2f);
    colour = mix(colour, Rgb{255, 252, 244}, glint * 0.95f);
    const float glint2 = cover(length(p - (centre + Vec{9.f, 8.f})) - 2.f, 0.8f);
    colour = mix(colour, Rgb{240, 230, 210}, glint2 * 0.6f);
    return {1.f, colour};
  }
  return {0, {}};
}

// The hooked beak, its base hidden in a fan of pale bristles.
Layer beak(Vec p) {
  constexpr float kTop = 166.f, kTip = 211.f, kCentre = 161.5f;
  if (p.y < kTop - 30 || p.y > kTip + 3 || std::abs(p.x - kCentre) > 30) return {0, {}};
  const float t = (p.y - kTop) / (kTip - kTop);
  const float half = 13.f * std::pow(clamp01(1 - t), 0.6f) + 1.f;
  const float centre = kCentre + 2.f * t * t;
  const float d = std::max(std::abs(p.x - centre) - half, std::max(kTop - p.y, p.y - kTip));
  Layer layer{0, {}};
  if (d < 1.5f) {
    const float across = clamp01(((p.x - centre) / half + 1) / 2);  // 0 left edge .. 1 right edge
    // A rounded horn surface lit from the upper left, with a glossy ridge.
    Rgb colour = mix(Rgb{104, 100, 104}, Rgb{30, 28, 32}, smoothstep(0.2f, 0.95f, across));
    colour = mix(colour, Rgb{196, 192, 194},
                 (1 - smoothstep(0.f, 0.12f, std::abs(across - 0.38f))) * 0.55f * (1 - t));
    colour = colour * (0.75f + 0.3f * (1 - t));
    // The hook bends under at the tip and is darkest there.
    colour = mix(colour, Rgb{24, 22, 26}, smoothstep(0.75f, 1.f, t) * 0.7f);
    layer = {cover(d, 0.6f), colour};
  }
  // Bristles fan out from between the eyes over the base of the beak.
  const Vec from{kCentre, 138.f};
  const Vec r = p - from;
  const float radius = length(r);
  if (r.y > 0 && radius > 18 && radius < 58) {
    const float angle = std::atan2(r.x, r.y);
    if (std::abs(angle) < 0.62f) {
      const float strands = noise(angle * 34.f, radius * 0.03f, 307u);
      const float reach = 1 - smoothstep(26.f, 54.f, radius + 18.f * std::abs(angle));
      const float a = (0.35f + 0.6f * smoothstep(0.3f, 0.8f, strands)) * reach * 0.85f;
      if (a > 0)
        layer = {a + layer.alpha * (1 - a),
                 mix(layer.colour, Rgb{214, 196, 166} * (0.8f + 0.3f * strands), a)};
    }
  }
  return layer;
}

float memo_distance(Vec p) { return ellipse_at(p, kMemoCentre, kMemoRx, kMemoRy); }

// The memo's shadow on the plumage, then the memo itself: a near-white blank with a crisp edge.
Layer memo_shadow(Vec p) {
  const float d = memo_distance(p - Vec{5.f, 9.f});
  return {0.55f * cover(d - 4.f, 9.f), Rgb{20, 14, 10}};
}

Layer memo(Vec p) {
  const float d = memo_distance(p);
  if (d > 2) return {0, {}};
  const float u = (p.x - kMemoCentre.x) / kMemoRx, v = (p.y - kMemoCentre.y) / kMemoRy;
  const float light = 1.f - 0.035f * (u + v) - 0.03f * (u * u + v * v);
  Rgb colour = Rgb{248, 246, 240} * light;
  colour = colour * (1 + 0.012f * (fbm(p.x * 0.15f, p.y * 0.15f, 3, 109u) - 0.5f));
  // The edge of the sheet catches a little shade.
  colour = mix(colour, Rgb{196, 190, 178}, smoothstep(-3.f, 0.f, d) * 0.8f);
  return {cover(d, 0.6f), colour};
}

// The long flight feathers of both wings reach forward round the sides of the memo, fanned
// out and overlapping like the fingers of a hand.
struct WingTipHit {
  StrokeHit stroke;
  int feather;  // -1: none
};

WingTipHit wing_tip_at(Vec p) {
  const Vec local{p.x < kWidth / 2.f ? p.x : kWidth - p.x, p.y};
  if (local.x > 100 || local.y < 296 || local.y > 420) return {{1e9f, 0, 0}, -1};
  // The feathers of the left wing, from the top down; the right wing mirrors them.
  auto flight_feather = [](int f) {
    const float k = float(f);
    const Vec root{30.f, 314.f + 12.f * k};
    const Vec tip{82.f - 4.f * std::abs(k - 1.f), 336.f + 17.f * k};
    return TaperedStroke(root, {58.f, 316.f + 14.f * k}, tip, 26.f, 12.f);
  };
  static const std::array<TaperedStroke, 3> kFeathers = {flight_feather(0), flight_feather(1),
                                                          flight_feather(2)};
  for (int f = 2; f >= 0; --f) {  // the lowest feather lies in front
    const float k = float(f);
    StrokeHit hit = kFeathers[std::size_t(f)].hit(local);
    if (hit.distance > 2.5f) continue;  // out of reach even of the ragged tip
    hit.distance += 1.2f * smoothstep(0.85f, 1.f, hit.along) * (noise(hit.across * 5.f, k, 317u) - 0.3f);
    if (hit.distance <= 1.5f) return {hit, f};
  }
  return {{1e9f, 0, 0}, -1};
}

Layer wing_tip_shadow(Vec p) {
  const WingTipHit hit = wing_tip_at(p - Vec{p.x < kWidth / 2.f ? 2.f : -2.f, 5.f});
  if (hit.feather < 0) return {0, {}};
  return {0.4f * cover(hit.stroke.distance + 1.f, 3.f), Rgb{30, 22, 16}};
}

Layer wing_tips(Vec p) {
  const WingTipHit hit = wing_tip_at(p);
  if (hit.feather < 0) return {0, {}};
  const StrokeHit& s = hit.stroke;
  const float k = float(hit.feather);
  const float inner = clamp01(-s.distance / 4.f);
  const float bar = smoothstep(0.2f, 1.f, std::sin(s.along * 15.f + k + 2.f * s.across));
  Rgb colour = mix(Rgb{150, 112, 76}, Rgb{70, 49, 34}, bar * 0.5f);
  colour = mix(colour, Rgb{200, 176, 140}, (1 - smoothstep(0.f, 0.07f, std::abs(s.across + 0.25f))) * 0.35f);
  colour = colour * (0.72f + 0.28f * inner) * (1 + 0.22f * barbs(p, 113u + std::uint32_t(hit.feather)));
  colour = colour * (0.88f + 0.12f * (k / 2.f));
  return {cover(s.distance, 0.7f), colour};
}

// The feet on the branch: three feathered toes each, gripping the lower edge of the memo with
// dark hooked claws.
Vec toe_root(float foot_x, float spread) { return {foot_x + spread * 5.f, 432.f}; }
Vec toe_knuckle(float foot_x, float spread) {
  return {foot_x + spread * 13.f, 408.f + 3.f * std::abs(spread)};
}

TaperedStroke claw_stroke(float foot_x, float spread) {
  const Vec knuckle = toe_knuckle(foot_x, spread);
  const float bend = spread == 0 ? 1.f : -spread;
  return {knuckle + Vec{0.f, 2.f}, knuckle + Vec{spread * 5.f, -10.f},
          knuckle + Vec{spread * 3.f + bend * 4.f, -17.f}, 6.5f, 0.8f};
}

TaperedStroke toe_stroke(float foot_x, float spread) {
  return {toe_root(foot_x, spread), toe_root(foot_x, spread) * 0.5f + toe_knuckle(foot_x, spread) * 0.5f,
          toe_knuckle(foot_x, spread), 15.f, 11.f};
}

// The claws and the toes of one foot, each from the left to the right.
struct Foot {
  std::array<TaperedStroke, 3> claws, toes;
};

Foot foot_at(float foot_x) {
  return {{claw_stroke(foot_x, -1.f), claw_stroke(foot_x, 0.f), claw_stroke(foot_x, 1.f)},
          {toe_stroke(foot_x, -1.f), toe_stroke(foot_x, 0.f), toe_stroke(foot_x, 1.f)}};
}

Layer feet(Vec p) {
  static const std::array<Foot, 2> kFeet = {foot_at(kFeetX[0]), foot_at(kFeetX[1])};
  for (std::size_t f = 0; f < kFeet.size(); ++f) {
    const float foot_x = kFeetX[f];
    if (std::abs(p.x - foot_x) > 34 || p.y < 380 || p.y > 452) continue;
    for (int t = 0; t < 3; ++t) {
      const StrokeHit claw = kFeet[f].claws[std::size_t(t)].hit(p);
      if (claw.distance < 1.2f) {
        Rgb colour = mix(Rgb{86, 82, 86}, Rgb{26, 24, 27}, claw.along * 0.8f + 0.2f);
        colour = mix(colour, Rgb{200, 196, 200},
                     (1 - smoothstep(0.f, 0.35f, std::abs(claw.across + 0.35f))) * 0.45f * (1 - claw.along));
        return {cover(claw.distance, 0.5f), colour};
      }
    }
    // The leg, shaggy with feathers, then the toes, the middle one in front.
    const float leg_edge = ellipse_at(p, {foot_x, 437.f}, 17.f, 9.f);
    const float leg = leg_edge < 3 ? leg_edge + 2.f * (noise(p.x * 0.5f, p.y * 0.5f, 131u) - 0.5f) : leg_edge;
    Layer foot{cover(leg, 1.f), Rgb{178, 152, 116} * (0.7f + 0.3f * noise(p.x * 0.6f, p.y * 0.2f, 137u))};
    for (const float spread : {-1.f, 1.f, 0.f}) {
      const StrokeHit toe = kFeet[f].toes[std::size_t(spread + 1)].hit(p);
      if (toe.distance > 2.5f) continue;  // out of reach even of the fluff
      const float fluff = noise(p.x * 0.7f, p.y * 0.25f, 127u + std::uint32_t(spread + 1));
      const float ragged = toe.distance + 1.4f * (fluff - 0.5f);
      if (ragged > 1.2f) continue;
      const float round = 1 - toe.across * toe.across;
      Rgb colour = Rgb{222, 198, 160} * (0.8f + 0.25f * fluff);
      colour = colour * (0.55f + 0.5f * round) * (0.95f - 0.12f * toe.across);
      foot = stack(foot, {cover(ragged, 0.7f), colour});
    }
    if (foot.alpha > 0) return foot;
  }
  return {0, {}};
}

// The word "Memo" in rounded strokes, as if written with a broad pen.
constexpr float kTextLeft = 90.f;
constexpr float kTextBase = 275.f;
constexpr float kPenHalfWidth = 3.6f;

// A centre line of the pen, as a polyline, with the box around it.
struct PenLine {
  std::vector<Vec> points;
  Vec low{1e9f, 1e9f}, high{-1e9f, -1e9f};

  void add(Vec point) {
    points.push_back(point);
    low = {std::min(low.x, point.x), std::min(low.y, point.y)};
    high = {std::max(high.x, point.x), std::max(high.y, point.y)};
  }
};

// The letters drawn on a grid in pixels, baseline at 0, upwards negative.
std::vector<PenLine> pen_lines() {
  constexpr float kPi = 3.14159265f;
  std::vector<PenLine> lines;
  auto line = [&](std::initializer_list<Vec> points) {
    PenLine& pen = lines.emplace_back();
    for (const Vec& point : points) pen.add(point);
  };
  auto arc = [&](Vec centre, float rx, float ry, float from, float to) {
    constexpr int kSteps = 14;
    PenLine& pen = lines.emplace_back();
    for (int i = 0; i <= kSteps; ++i) {
      const float a = from + (to - from) * float(i) / kSteps;
      pen.add({centre.x + rx * std::cos(a), centre.y + ry * std::sin(a)});
    }
  };
  // M
  line({{0, 0}, {3, -40}, {17, -14}, {31, -40}, {34, 0}});
  // e
  line({{47, -14}, {70, -14}});
  arc({58.5f, -13.5f}, 11.5f, 13.5f, 0.f, -2 * kPi + 0.75f);
  // m
  line({{82, -27}, {82, 0}});
  arc({91.5f, -16}, 9.5f, 11.f, -kPi, 0.f);
  line({{101, -16}, {101, 0}});
  arc({110.5f, -16}, 9.5f, 11.f, -kPi, 0.f);
  line({{120, -16}, {120, 0}});
  // o
  arc({143.f, -13.5f}, 12.f, 13.5f, 0.f, 2 * kPi);
  return lines;
}

float letter_distance(Vec p) {
  static const std::vector<PenLine> kPenLines = pen_lines();
  const Vec q = p - Vec{kTextLeft, kTextBase};
  if (q.x < -12 || q.x > 168 || q.y < -54 || q.y > 12) return 1e9f;
  // The letters and their shadow show no further than 6.1 pixels from a centre line, so a line
  // whose box is further away than that is never the one that decides.
  constexpr float kReach = 8.f;
  float d = 1e9f;
  for (const PenLine& pen : kPenLines) {
    if (q.x < pen.low.x - kReach || q.x > pen.high.x + kReach || q.y < pen.low.y - kReach ||
        q.y > pen.high.y + kReach)
      continue;
    for (std::size_t i = 1; i < pen.points.size(); ++i)
      d = std::min(d, segment(q, pen.points[i - 1], pen.points[i]));
  }
  return d - kPenHalfWidth;
}

Layer text_shadow(Vec p) {
  const float d = letter_distance(p - Vec{2.f, 3.f});
  return {0.65f * cover(d, 2.5f), Rgb{24, 16, 10}};
}

Layer text(Vec p) {
  const float d = letter_distance(p);
  if (d > 2) return {0, {}};
  const float shade = 0.92f + 0.08f * smoothstep(kTextBase, kTextBase - 40.f, p.y);
  return {cover(d, 0.6f), Rgb{252, 246, 232} * shade};
}

Layer left_wing(Vec p) { return wing(p, -1); }
Layer right_wing(Vec p) { return wing(p, 1); }

// Where a layer can show at all; outside its box a layer is not asked.
struct Box {
  float left, top, right, bottom;
  bool holds(Vec p) const { return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom; }
};

constexpr Box around(Vec centre, float half_width, float half_height) {
  return {centre.x - half_width, centre.y - half_height, centre.x + half_width, centre.y + half_height};
}

struct LayerSource {
  Layer (*at)(Vec);
  Box box;
};

// The layers from the front to the back, each with its box. The boxes of the shapes drawn from
// ellipses leave room for their soft edges: the distance to an ellipse grows at least as fast
// as its smaller radius times the step outwards in units of a radius.
constexpr std::array<LayerSource, 16> kFrontToBack = {{
    {text, {78, 221, 258, 287}},
    {text_shadow, {80, 224, 260, 290}},
    {feet, {93, 380, 230, 452}},
    {wing_tips, {0, 296, kWidth, 420}},
    {wing_tip_shadow, {0, 301, kWidth, 425}},
    {memo, around(kMemoCentre, kMemoRx + 8, kMemoRy + 8)},
    {memo_shadow, around({kMemoCentre.x + 5, kMemoCentre.y + 9}, kMemoRx + 24, kMemoRy + 24)},
    {branch, {0, 405, kWidth, 487}},
    {beak, {131.5f, 136, 191.5f, 214}},
    {eye, {88, 119, 235, 187}},
    {brows_and_throat, {75, 90, 248, 248}},
    {facial_disc, {50, 88, 273, 230}},
    {right_wing, {207, 190, 307, 470}},
    {left_wing, {16, 190, 116, 470}},
    {owl_body, {17, 54, 306, kHeight}},
    {ear_tufts, {50, 20, 273, 130}},
}};

// What shows at a point of the layers from the one at `first` back to the background. A layer
// that covers the point fully hides everything behind it: the layers behind it are not asked.
template <std::size_t first = 0>
Rgb scene(Vec p) {
  if constexpr (first == kFrontToBack.size()) {
    return background(p);
  } else {
    constexpr LayerSource kSource = kFrontToBack[first];
    if (kSource.box.holds(p)) {
      const Layer layer = kSource.at(p);
      if (layer.alpha >= 1) return layer.colour;
      if (layer.alpha > 0) return over(scene<first + 1>(p), layer);
    }
    return scene<first + 1>(p);
  }
}

// Position inside the oval: 0 at the centre, 1 on its edge.
float oval_radius(float x, float y) {
  const float u = (x - kVignetteCentre.x) / kVignetteRx, v = (y - kVignetteCentre.y) / kVignetteRy;
  return std::sqrt(u * u + v * v);
}

// A channel rounded to the nearest level, halves upwards (like std::lround), within 0..255.
int level(float value) {
  if (!(value > 0)) return 0;
  if (value >= 255) return 255;
  const int whole = int(value);
  return whole + int(value - float(whole) >= 0.5f);
}

TBitmap paint_memo_picture() {
  TBitmap picture(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const float radius = oval_radius(x + 0.5f, y + 0.5f);
      if (radius > 1.f) continue;  // black outside the oval
      Rgb colour = scene({float(x) + 0.5f, float(y) + 0.5f});
      // The vignette darkens the picture towards the rim of the oval.
      const float fade = smoothstep(0.8f, 1.f, radius);
      colour = colour * (1 - 0.85f * fade * fade);
      // A fine grain, as on a photograph.
      colour = colour * (1 + 0.035f * (lattice(x, y, 131u) - 0.5f));
      int r = level(colour.r), g = level(colour.g), b = level(colour.b);
      // Pure black is the see-through colour; inside the oval nothing may be black.
      if (r + g + b < 6) r = g = b = 2;
      picture.SetPixel(x, y, RGB(r, g, b));
    }
  return picture;
}

}  // namespace

TBitmap memo_picture() {
  // Painting takes a noticeable moment, and the picture never changes: paint it once.
  static const TBitmap painted = paint_memo_picture();
  return painted;
}

}  // namespace pictures
