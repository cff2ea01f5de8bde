// The memo picture: a long-eared eagle owl perched on a branch, holding a large blank memo in
// its talons and wing tips, with the word "Memo" above the memo, in an upright oval vignette.
//
// The picture is painted like a small renderer would: every sample point asks the scene, layer
// by layer from the back to the front, what it sees there. Shapes are described by signed
// distances, so their edges come out soft without extra samples; plumage, bark and iris get
// their texture from hashed value noise, which makes the picture the same on every run.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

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
  return float(h & 0xFFFFFFu) / float(0xFFFFFFu);
}

// Smooth value noise in 0..1 with features about one unit apart.
float noise(float x, float y, std::uint32_t seed) {
  const float fx0 = std::floor(x), fy0 = std::floor(y);
  const int ix = int(fx0), iy = int(fy0);
  float fx = x - fx0, fy = y - fy0;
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
  return ellipse(rotate(p - centre, -angle), rx, ry);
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

// Distance to a tapering stroke along a quadratic curve, and how far along it the nearest point is.
struct StrokeHit {
  float distance;  // to the edge of the stroke, negative inside
  float along;     // 0 at the start of the stroke, 1 at its end
  float across;    // -1 .. 1 from one edge to the other
};

StrokeHit tapered_stroke(Vec p, Vec a, Vec control, Vec b, float width_start, float width_end) {
  constexpr int kSteps = 20;
  StrokeHit best{1e9f, 0, 0};
  // Far from the curve's control points nothing is hit; the caller only needs to know that.
  const float margin = std::max(width_start, width_end) / 2 + 4;
  if (p.x < std::min({a.x, control.x, b.x}) - margin || p.x > std::max({a.x, control.x, b.x}) + margin ||
      p.y < std::min({a.y, control.y, b.y}) - margin || p.y > std::max({a.y, control.y, b.y}) + margin)
    return best;
  Vec previous = a;
  for (int i = 1; i <= kSteps; ++i) {
    const float t = float(i) / kSteps;
    const Vec next = bezier(a, control, b, t);
    const Vec d = next - previous;
    const float s = clamp01(dot(p - previous, d) / dot(d, d));
    const float along = (float(i - 1) + s) / kSteps;
    const float half_width = (width_start + (width_end - width_start) * along) / 2;
    const Vec offset = p - (previous + d * s);
    const float distance = length(offset) - half_width;
    if (distance < best.distance) {
      const float side = (d.x * offset.y - d.y * offset.x) / length(d);
      best = {distance, along, std::clamp(side / std::max(half_width, 0.5f), -1.f, 1.f)};
    }
    previous = next;
  }
  return best;
}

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
    const float d = length(p - b.centre) - b.radius;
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

Plumage feathers(Vec p, float cell_w, float cell_h, std::uint32_t seed) {
  // A gentle warp keeps the rows from lining up like bricks.
  p = p + Vec{7.f * (fbm(p.x * 0.025f, p.y * 0.025f, 2, seed + 1u) - 0.5f),
              7.f * (fbm(p.x * 0.025f, p.y * 0.025f, 2, seed + 2u) - 0.5f)};
  const float reach = cell_h * 1.7f;
  const int row_first = int(std::floor((p.y - reach) / cell_h));
  const int row_last = int(std::floor(p.y / cell_h));
  auto feather_at = [&](int row, int c, float& radius_x, float& radius_y) {
    const float offset = (row & 1) ? cell_w * 0.5f : 0.f;
    const float size = 0.85f + 0.3f * lattice(c, row, seed + 3u);
    radius_x = cell_w * 0.62f * size;
    radius_y = cell_h * 1.35f * size;
    return Vec{offset + (float(c) + 0.5f + 0.45f * (lattice(c, row, seed) - 0.5f)) * cell_w,
               (float(row) + 0.45f * (lattice(c, row, seed + 7u) - 0.5f)) * cell_h};
  };
  for (int row = row_first; row <= row_last; ++row) {
    const float offset = (row & 1) ? cell_w * 0.5f : 0.f;
    const int column = int(std::floor((p.x - offset) / cell_w));
    float best = 2.f;
    int best_c = column;
    Vec best_centre{};
    float best_rx = 1;
    for (int c = column - 1; c <= column + 1; ++c) {
      float rx, ry;
      const Vec centre = feather_at(row, c, rx, ry);
      if (p.y < centre.y) continue;  // a feather grows downwards from its root
      const float reach_here = length(Vec{(p.x - centre.x) / rx, (p.y - centre.y) / ry});
      if (reach_here < best) {
        best = reach_here;
        best_c = c;
        best_centre = centre;
        best_rx = rx;
      }
    }
    if (best >= 1.f) continue;
    // The feather above casts a soft shadow just below its own tip.
    float gap = 9.f;
    for (int c = column - 2; c <= column + 2; ++c) {
      float rx, ry;
      const Vec centre = feather_at(row - 1, c, rx, ry);
      if (p.y < centre.y) continue;
      const float outside = (length(Vec{(p.x - centre.x) / rx, (p.y - centre.y) / ry}) - 1.f) * cell_h;
      gap = std::min(gap, std::max(outside, 0.f));
    }
    const float tip = smoothstep(0.55f, 1.f, best);
    const float own = 0.9f + 0.2f * lattice(best_c, row, seed + 5u);
    Plumage result;
    result.shade = own * (0.86f + 0.22f * tip - 0.1f * smoothstep(0.96f, 1.f, best)) *
                   (0.72f + 0.28f * smoothstep(0.f, 3.5f, gap));
    const float shaft_x = std::abs(p.x - best_centre.x) / best_rx;
    result.shaft = (1 - smoothstep(0.08f, 0.3f, shaft_x)) * smoothstep(0.2f, 0.7f, best);
    return result;
  }
  return {0.85f, 0.f};
}

// Fine barbs: a grain running along the feathers, which point downwards.
float barbs(Vec p, std::uint32_t seed) { return noise(p.x * 0.9f, p.y * 0.18f, seed) - 0.5f; }

// Bold dark drops down the breast, each on its own feather, ragged at the edge.
float breast_streaks(Vec p) {
  constexpr float kCellW = 15.f, kCellH = 21.f;
  const int row = int(std::floor(p.y / kCellH));
  float strongest = 0;
  for (int r = row - 1; r <= row; ++r) {
    const float offset = (r & 1) ? kCellW * 0.5f : 0.f;
    const int column = int(std::floor((p.x - offset) / kCellW));
    for (int c = column - 1; c <= column + 1; ++c) {
      const Vec top{offset + (float(c) + 0.5f + 0.5f * (lattice(c, r, 211u) - 0.5f)) * kCellW,
                    (float(r) + 0.4f * (lattice(c, r, 213u) - 0.5f)) * kCellH};
      const float length_ = kCellH * (0.55f + 0.5f * lattice(c, r, 217u));
      const float t = (p.y - top.y) / length_;
      if (t < 0 || t > 1) continue;
      const float half = 0.8f + 3.f * std::sin(t * 3.14159f) * std::pow(t, 0.5f);
      const float ragged = 1.2f * (noise(p.x * 0.6f, p.y * 0.3f, 219u) - 0.5f);
      const float d = std::abs(p.x - top.x - 1.5f * std::sin(t * 2.f)) - half + ragged;
      strongest = std::max(strongest, cover(d, 0.9f) * (0.6f + 0.4f * lattice(c, r, 223u)));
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

  const Plumage plumage = feathers(p, 11.f, 8.f, 43u);
  Rgb colour = base * plumage.shade;
  // Fine dark shafts on the crown, bold streaks down the breast, wavy barring on the belly.
  const float streak_mix = smoothstep(180.f, 240.f, p.y);
  colour = mix(colour, Rgb{48, 32, 22}, plumage.shaft * (0.4f - 0.15f * streak_mix));
  colour = mix(colour, Rgb{40, 27, 18}, breast_streaks(p) * streak_mix * 0.85f);
  const float wave = std::sin((p.y + 6.f * fbm(p.x * 0.05f, p.y * 0.05f, 2, 47u)) * 0.75f);
  colour = mix(colour, Rgb{70, 48, 32}, smoothstep(0.7f, 1.f, wave) * 0.35f * streak_mix);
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
  const Plumage coverts = feathers(p, 15.f, 11.f, side < 0 ? 61u : 67u);
  const float blotch = smoothstep(0.48f, 0.66f, fbm(p.x * 0.07f, p.y * 0.05f, 4, 71u));
  Rgb colour = mix(Rgb{124, 88, 56}, Rgb{52, 36, 25}, blotch);
  // Buff spots on the coverts.
  const float spots = smoothstep(0.72f, 0.8f, noise(p.x * 0.16f, p.y * 0.12f, 73u));
  colour = mix(colour, Rgb{176, 138, 94}, spots * 0.5f);
  colour = colour * coverts.shade;
  // Flight feathers: long vanes down the lower wing with dark bars across them.
  const float lower = smoothstep(330.f, 370.f, p.y);
  // Each flight feather is a long vane with its own pale edge; the bars across them waver.
  const float slant = local.x + (local.y - 330.f) * 0.12f;
  const float vane = std::fmod(slant + 1000.f, 11.f) / 11.f;
  const int feather = int(std::floor((slant + 1000.f) / 11.f));
  const float wobble = 4.f * (noise(local.x * 0.08f, local.y * 0.04f, 77u) - 0.5f);
  const float bar = smoothstep(
      0.35f, 0.95f,
      std::sin((local.y + wobble + 9.f * lattice(feather, 0, 75u)) * 0.3f - (local.x - 66.f) * 0.06f));
  Rgb flight = mix(Rgb{150, 112, 74}, Rgb{62, 43, 30}, bar * 0.7f);
  flight = flight * (0.78f + 0.3f * smoothstep(0.f, 0.9f, vane) - 0.2f * smoothstep(0.93f, 1.f, vane));
  colour = mix(colour, flight, lower);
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
  float alpha = 0;
  for (int side = 0; side < 2; ++side) {
    const float s = side == 0 ? -1.f : 1.f;
    const StrokeHit brow = tapered_stroke(p, {161.5f + s * 4, 140.f}, {161.5f + s * 30, 112.f},
                                          {161.5f + s * 70, 108.f}, 16.f, 4.f);
    alpha = std::max(alpha, cover(brow.distance, 3.f) * (1 - 0.5f * brow.along));
  }
  // The throat: a fluffy white bib under the beak, frayed along its edge.
  const Vec chin = p - Vec{161.5f, 206.f};
  const float fluff = noise(std::atan2(chin.y, chin.x) * 9.f, length(chin) * 0.05f, 91u);
  const float throat = ellipse_at(p, {161.5f, 219.f}, 36.f, 12.f) + 6.f * (fluff - 0.5f);
  alpha = std::max(alpha, cover(throat, 3.f) * 0.92f);
  if (alpha <= 0) return {0, {}};
  const float grain = noise(p.x * 0.3f, p.y * 0.12f, 89u);
  Rgb colour = Rgb{232, 222, 204} * (0.88f + 0.14f * grain);
  return {alpha * (0.8f + 0.2f * grain), colour};
}

// The ear tufts: each a bundle of long feathers rising from behind the crown, tawny with dark
// streaks, fine fibres along their length and frayed tips.
Layer ear_tufts(Vec p) {
  if (p.y > 130 || p.y < 20) return {0, {}};
  for (int side = 0; side < 2; ++side) {
    const float s = side == 0 ? -1.f : 1.f;
    for (int strand = 0; strand < 2; ++strand) {  // the inner bundle lies in front
      const float k = float(strand);
      const Vec base{161.5f + s * (52.f + 16.f * k), 124.f};
      const Vec tip{161.5f + s * (66.f + 18.f * k), 36.f + 14.f * k};
      const Vec control{161.5f + s * (50.f + 18.f * k), 84.f};
      StrokeHit hit = tapered_stroke(p, base, control, tip, 34.f - 6.f * k, 3.f);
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
  for (int f = 2; f >= 0; --f) {  // the lowest feather lies in front
    const float k = float(f);
    const Vec root{30.f, 314.f + 12.f * k};
    const Vec tip{82.f - 4.f * std::abs(k - 1.f), 336.f + 17.f * k};
    StrokeHit hit = tapered_stroke(local, root, {58.f, 316.f + 14.f * k}, tip, 26.f, 12.f);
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

Layer feet(Vec p) {
  for (float foot_x : kFeetX) {
    if (std::abs(p.x - foot_x) > 34 || p.y < 380 || p.y > 452) continue;
    for (int t = 0; t < 3; ++t) {
      const float spread = float(t - 1);
      const Vec knuckle = toe_knuckle(foot_x, spread);
      const float bend = spread == 0 ? 1.f : -spread;
      const StrokeHit claw = tapered_stroke(p, knuckle + Vec{0.f, 2.f}, knuckle + Vec{spread * 5.f, -10.f},
                                            knuckle + Vec{spread * 3.f + bend * 4.f, -17.f}, 6.5f, 0.8f);
      if (claw.distance < 1.2f) {
        Rgb colour = mix(Rgb{86, 82, 86}, Rgb{26, 24, 27}, claw.along * 0.8f + 0.2f);
        colour = mix(colour, Rgb{200, 196, 200},
                     (1 - smoothstep(0.f, 0.35f, std::abs(claw.across + 0.35f))) * 0.45f * (1 - claw.along));
        return {cover(claw.distance, 0.5f), colour};
      }
    }
    // The leg, shaggy with feathers, then the toes, the middle one in front.
    const float leg =
        ellipse_at(p, {foot_x, 437.f}, 17.f, 9.f) + 2.f * (noise(p.x * 0.5f, p.y * 0.5f, 131u) - 0.5f);
    Layer foot{cover(leg, 1.f), Rgb{178, 152, 116} * (0.7f + 0.3f * noise(p.x * 0.6f, p.y * 0.2f, 137u))};
    for (const float spread : {-1.f, 1.f, 0.f}) {
      const StrokeHit toe = tapered_stroke(
          p, toe_root(foot_x, spread), toe_root(foot_x, spread) * 0.5f + toe_knuckle(foot_x, spread) * 0.5f,
          toe_knuckle(foot_x, spread), 15.f, 11.f);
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
struct Stroke {
  Vec a, b;
};

constexpr float kTextLeft = 90.f;
constexpr float kTextBase = 275.f;

float letter_distance(Vec p) {
  // Letters drawn on a grid in pixels, baseline at 0, upwards negative.
  auto arc = [](Vec q, Vec centre, float rx, float ry, float from, float to) {
    constexpr int kSteps = 14;
    float best = 1e9f;
    Vec previous{centre.x + rx * std::cos(from), centre.y + ry * std::sin(from)};
    for (int i = 1; i <= kSteps; ++i) {
      const float a = from + (to - from) * float(i) / kSteps;
      const Vec next{centre.x + rx * std::cos(a), centre.y + ry * std::sin(a)};
      best = std::min(best, segment(q, previous, next));
      previous = next;
    }
    return best;
  };
  const Vec q = p - Vec{kTextLeft, kTextBase};
  if (q.x < -12 || q.x > 168 || q.y < -54 || q.y > 12) return 1e9f;
  constexpr float kPi = 3.14159265f;
  float d = 1e9f;
  // M
  d = std::min(d, segment(q, {0, 0}, {3, -40}));
  d = std::min(d, segment(q, {3, -40}, {17, -14}));
  d = std::min(d, segment(q, {17, -14}, {31, -40}));
  d = std::min(d, segment(q, {31, -40}, {34, 0}));
  // e
  d = std::min(d, segment(q, {47, -14}, {70, -14}));
  d = std::min(d, arc(q, {58.5f, -13.5f}, 11.5f, 13.5f, 0.f, -2 * kPi + 0.75f));
  // m
  d = std::min(d, segment(q, {82, -27}, {82, 0}));
  d = std::min(d, arc(q, {91.5f, -16}, 9.5f, 11.f, -kPi, 0.f));
  d = std::min(d, segment(q, {101, -16}, {101, 0}));
  d = std::min(d, arc(q, {110.5f, -16}, 9.5f, 11.f, -kPi, 0.f));
  d = std::min(d, segment(q, {120, -16}, {120, 0}));
  // o
  d = std::min(d, arc(q, {143.f, -13.5f}, 12.f, 13.5f, 0.f, 2 * kPi));
  return d - 3.6f;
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

// Everything inside the oval, before the vignette.
Rgb scene(Vec p) {
  Rgb colour = background(p);
  colour = over(colour, ear_tufts(p));
  colour = over(colour, owl_body(p));
  colour = over(colour, wing(p, -1));
  colour = over(colour, wing(p, 1));
  colour = over(colour, facial_disc(p));
  colour = over(colour, brows_and_throat(p));
  colour = over(colour, eye(p));
  colour = over(colour, beak(p));
  colour = over(colour, branch(p));
  colour = over(colour, memo_shadow(p));
  colour = over(colour, memo(p));
  colour = over(colour, wing_tip_shadow(p));
  colour = over(colour, wing_tips(p));
  colour = over(colour, feet(p));
  colour = over(colour, text_shadow(p));
  colour = over(colour, text(p));
  return colour;
}

// Position inside the oval: 0 at the centre, 1 on its edge.
float oval_radius(float x, float y) {
  const float u = (x - kVignetteCentre.x) / kVignetteRx, v = (y - kVignetteCentre.y) / kVignetteRy;
  return std::sqrt(u * u + v * v);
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
      int r = std::clamp(int(std::lround(colour.r)), 0, 255);
      int g = std::clamp(int(std::lround(colour.g)), 0, 255);
      int b = std::clamp(int(std::lround(colour.b)), 0, 255);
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
