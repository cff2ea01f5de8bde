// The memo picture: a long-eared eagle owl perched on a branch, holding a large blank memo in
// its talons and wing tips, with the word "Memo" above the memo, in an upright oval vignette.
//
// The picture is painted like a small renderer would: every sample point asks the scene, layer
// by layer from the back to the front, what it sees there. Shapes are described by signed
// distances, so their edges come out soft; plumage, bark and iris get their texture from
// hashed value noise, which makes the picture the same on every run. Four samples per pixel
// smooth the edges.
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

Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb operator*(Rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }
Rgb operator*(Rgb a, Rgb b) { return {a.r * b.r / 255.f, a.g * b.g / 255.f, a.b * b.b / 255.f}; }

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
  const float bottom = lattice(ix, iy + 1, seed) + (lattice(ix + 1, iy + 1, seed) - lattice(ix, iy + 1, seed)) * fx;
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
  float distance;
  float along;
};

StrokeHit tapered_stroke(Vec p, Vec a, Vec control, Vec b, float width_start, float width_end) {
  constexpr int kSteps = 20;
  StrokeHit best{1e9f, 0};
  Vec previous = a;
  for (int i = 1; i <= kSteps; ++i) {
    const float t = float(i) / kSteps;
    const Vec next = bezier(a, control, b, t);
    const Vec d = next - previous;
    const float s = clamp01(dot(p - previous, d) / dot(d, d));
    const float along = (float(i - 1) + s) / kSteps;
    const float half_width = (width_start + (width_end - width_start) * along) / 2;
    const float distance = length(p - (previous + d * s)) - half_width;
    if (distance < best.distance) best = {distance, along};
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

constexpr Vec kMemoCentre{161.5f, 364.f};
constexpr float kMemoRx = 102.f, kMemoRy = 70.f;

constexpr std::array<float, 2> kFeetX = {{127.f, 196.f}};

struct Layer {
  float alpha;
  Rgb colour;
};

Rgb over(Rgb below, const Layer& layer) { return mix(below, layer.colour, layer.alpha); }

// The branch the owl sits on: its centre line and half thickness at a column.
float branch_centre(float x) { return 452.f - 0.07f * (x - 161.5f) + 5.f * std::sin(x * 0.021f); }
float branch_half(float x) { return 15.f + 2.5f * std::sin(x * 0.05f + 1.f); }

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
  Rgb bark = mix(Rgb{44, 34, 26}, Rgb{112, 92, 70}, grooves);
  bark = mix(bark, Rgb{120, 126, 96}, lichen * 0.6f);
  const float light = 0.45f + 0.75f * std::max(0.f, 1 - (across + 0.45f) * (across + 0.45f));
  return {cover(d, 0.8f), bark * light};
}

// A field of overlapping feathers arranged like roof tiles, each lighter at its tip. Returns a
// brightness factor around 1 and the dark shaft streak of the feather under the point.
struct Plumage {
  float shade;
  float shaft;
};

Plumage feathers(Vec p, float cell_w, float cell_h, std::uint32_t seed) {
  const float radius = cell_h * 1.25f;
  Plumage result{1.f, 0.f};
  const int row_last = int(std::floor(p.y / cell_h));
  const int row_first = int(std::floor((p.y - radius) / cell_h));
  for (int row = row_last; row >= row_first; --row) {
    const float offset = (row & 1) ? cell_w * 0.5f : 0.f;
    const int column = int(std::floor((p.x - offset) / cell_w));
    float best = -1;
    Vec best_centre{};
    for (int c = column - 1; c <= column + 1; ++c) {
      const Vec centre{offset + (float(c) + 0.5f + 0.3f * (lattice(c, row, seed) - 0.5f)) * cell_w,
                       (float(row) + 0.3f * (lattice(c, row, seed + 7u) - 0.5f)) * cell_h};
      const Vec q{(p.x - centre.x) / (cell_w * 0.62f), (p.y - centre.y) / radius};
      const float inside = 1 - length(q);
      if (q.y > -0.2f && inside > best) {
        best = inside;
        best_centre = centre;
      }
    }
    if (best > 0) {
      const float tip = 1 - best;  // 1 at the rim of the feather, 0 at its base
      const float edge_line = smoothstep(0.92f, 1.f, tip);
      result.shade = 0.78f + 0.34f * tip * tip - 0.22f * edge_line;
      const float shaft_x = std::abs(p.x - best_centre.x) / (cell_w * 0.5f);
      result.shaft = (1 - smoothstep(0.05f, 0.22f, shaft_x)) * smoothstep(0.15f, 0.6f, tip);
      return result;
    }
  }
  return result;
}

// Fine barbs: a grain running along the feathers, which point downwards.
float barbs(Vec p, std::uint32_t seed) { return noise(p.x * 0.9f, p.y * 0.18f, seed) - 0.5f; }

float owl_distance(Vec p) {
  const float head = ellipse_at(p, kHeadCentre, kHeadRx, kHeadRy);
  const float body = ellipse_at(p, kBodyCentre, kBodyRx, kBodyRy);
  return smooth_union(head, body, 30.f);
}

Layer owl_body(Vec p) {
  const float d = owl_distance(p);
  if (d > 2) return {0, {}};
  // Tawny buff on the chest, deeper brown towards the head and the flanks.
  const float chest = smoothstep(190.f, 260.f, p.y) * (1 - smoothstep(70.f, 125.f, std::abs(p.x - 161.5f)));
  Rgb base = mix(Rgb{140, 98, 60}, Rgb{196, 154, 104}, chest);
  const float tone = fbm(p.x * 0.02f, p.y * 0.02f, 3, 41u);
  base = base * (0.85f + 0.3f * tone);

  const Plumage plumage = feathers(p, 13.f, 9.f, 43u);
  Rgb colour = base * plumage.shade;
  // Bold streaks down the breast, fine wavy barring below them.
  const float streak_mix = smoothstep(180.f, 240.f, p.y);
  colour = mix(colour, Rgb{48, 32, 22}, plumage.shaft * (0.45f + 0.4f * streak_mix));
  const float wave = std::sin((p.y + 6.f * fbm(p.x * 0.05f, p.y * 0.05f, 2, 47u)) * 0.75f);
  colour = mix(colour, Rgb{70, 48, 32}, smoothstep(0.7f, 1.f, wave) * 0.35f * streak_mix);
  colour = colour * (1 + 0.22f * barbs(p, 53u));

  // Round shapes: the head and the body each catch the light.
  const float head_weight = 1 - smoothstep(200.f, 245.f, p.y);
  const float light = round_light(p, kHeadCentre, kHeadRx + 10, kHeadRy + 10) * head_weight +
                      round_light(p, kBodyCentre, kBodyRx + 8, kBodyRy + 8) * (1 - head_weight);
  colour = colour * light;
  // A soft dark edge where the plumage turns away.
  colour = colour * (0.6f + 0.4f * smoothstep(0.f, -14.f, d));
  return {cover(d, 0.9f), colour};
}

// The folded wings at the sides: mottled dark brown coverts, barred flight feathers below.
float wing_distance(Vec p, float side) {
  const Vec mirrored{side < 0 ? p.x : kWidth - p.x, p.y};
  return ellipse_at(mirrored, {72.f, 318.f}, 50.f, 138.f, 0.12f);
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
  colour = mix(colour, Rgb{200, 160, 112}, spots * 0.7f);
  colour = colour * coverts.shade;
  // Flight feathers: long vanes down the lower wing with dark bars across them.
  const float lower = smoothstep(330.f, 370.f, p.y);
  const float vane = std::abs(std::sin((local.x * 0.9f + local.y * 0.12f) * 0.35f));
  const float bar = smoothstep(0.55f, 0.9f, std::sin(local.y * 0.28f + local.x * 0.05f));
  Rgb flight = mix(Rgb{150, 112, 74}, Rgb{58, 40, 28}, bar * 0.85f) * (0.8f + 0.25f * vane);
  colour = mix(colour, flight, lower);
  colour = colour * (1 + 0.25f * barbs(p, 79u));
  colour = colour * round_light(local, {72.f, 318.f}, 62.f, 150.f);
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
  const float throat = ellipse_at(p, {161.5f, 230.f}, 42.f, 18.f);
  alpha = std::max(alpha, cover(throat, 6.f) * 0.9f);
  if (alpha <= 0) return {0, {}};
  const float grain = noise(p.x * 0.5f, p.y * 0.2f, 89u);
  Rgb colour = Rgb{232, 222, 204} * (0.85f + 0.2f * grain);
  colour = colour * round_light(p, kHeadCentre, kHeadRx + 20, kHeadRy + 40);
  return {alpha * (0.75f + 0.25f * grain), colour};
}

// The ear tufts: each a bundle of long tapering feathers.
Layer ear_tufts(Vec p) {
  float alpha = 0;
  float along = 0;
  float strand_light = 0;
  for (int side = 0; side < 2; ++side) {
    const float s = side == 0 ? -1.f : 1.f;
    for (int strand = 0; strand < 4; ++strand) {
      const float k = float(strand);
      const Vec base{161.5f + s * (40.f + 9.f * k), 98.f + 4.f * k};
      const Vec tip{161.5f + s * (64.f + 8.f * k), 42.f + 6.f * k};
      const Vec control{161.5f + s * (45.f + 9.f * k), 64.f + 4.f * k};
      const StrokeHit hit = tapered_stroke(p, base, control, tip, 15.f - k, 1.5f);
      const float a = cover(hit.distance, 0.9f);
      if (a > alpha) {
        alpha = a;
        along = hit.along;
        strand_light = clamp01(-hit.distance / 6.f);
      }
    }
  }
  if (alpha <= 0) return {0, {}};
  const float grain = noise(p.x * 0.6f, p.y * 0.15f, 97u);
  Rgb colour = mix(Rgb{58, 40, 28}, Rgb{150, 112, 74}, 0.35f + 0.5f * (1 - strand_light) * along);
  colour = colour * (0.75f + 0.4f * grain) * (0.8f + 0.3f * strand_light);
  return {alpha, colour};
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
    const float glint = cover(length((p - (centre + Vec{-8.f, -9.f})) * Vec{1.f, 1.3f}.x) - 5.5f, 1.2f);
    colour = mix(colour, Rgb{255, 252, 244}, glint * 0.95f);
    const float glint2 = cover(length(p - (centre + Vec{9.f, 8.f})) - 2.f, 0.8f);
    colour = mix(colour, Rgb{240, 230, 210}, glint2 * 0.6f);
    // A dark lid edge over the iris.
    colour = mix(colour, Rgb{40, 28, 20}, cover(radius - kIrisRadius - 4.f + 1.f, 1.2f) * 0.f);
    return {1.f, colour};
  }
  return {0, {}};
}

// The hooked beak, half hidden in bristly feathers.
Layer beak(Vec p) {
  const float top = 168.f, tip = 212.f;
  if (p.y < top - 2 || p.y > tip + 2) return {0, {}};
  const float t = (p.y - top) / (tip - top);
  const float half = 12.5f * std::pow(std::max(0.f, 1 - t), 0.75f) + 0.8f;
  const float centre = 161.5f + 1.5f * t;
  const float d = std::max(std::abs(p.x - centre) - half, std::max(top - p.y, p.y - tip));
  if (d > 1.5f) return {0, {}};
  const float across = (p.x - centre) / half;  // -1 .. 1
  Rgb colour = mix(Rgb{96, 92, 96}, Rgb{34, 32, 36}, smoothstep(-0.6f, 0.9f, across));
  colour = mix(colour, Rgb{168, 164, 166}, (1 - smoothstep(0.f, 0.35f, std::abs(across + 0.3f))) * (1 - t) * 0.6f);
  colour = colour * (0.8f + 0.25f * (1 - t));
  // Bristles cover the upper part of the beak.
  const float bristle = smoothstep(0.45f, 0.15f, t) * smoothstep(0.3f, 0.7f, noise(p.x * 0.7f, p.y * 0.12f, 107u));
  colour = mix(colour, Rgb{190, 162, 124}, bristle * 0.85f);
  return {cover(d, 0.7f), colour};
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

// Wing tips curling over the sides of the memo, like fingers holding it.
Layer wing_tips(Vec p) {
  for (int side = 0; side < 2; ++side) {
    const float s = side == 0 ? -1.f : 1.f;
    const Vec local{side == 0 ? p.x : kWidth - p.x, p.y};
    float best = 1e9f, along = 0;
    for (int f = 0; f < 4; ++f) {
      const float k = float(f);
      const Vec root{48.f, 322.f + 17.f * k};
      const Vec end{78.f + 2.f * k - 3.f * (k - 1.5f) * (k - 1.5f), 330.f + 17.f * k};
      const StrokeHit hit = tapered_stroke(local, root, {64.f, 318.f + 17.f * k}, end, 15.f, 7.f);
      if (hit.distance < best) {
        best = hit.distance;
        along = hit.along;
      }
    }
    if (best > 2) continue;
    (void)s;
    const float bar = smoothstep(0.4f, 0.9f, std::sin(local.x * 0.55f));
    Rgb colour = mix(Rgb{140, 104, 70}, Rgb{60, 42, 30}, bar * 0.8f);
    colour = colour * (0.75f + 0.35f * clamp01(-best / 5.f)) * (1 + 0.2f * barbs(p, 113u));
    colour = colour * (0.8f + 0.2f * along);
    return {cover(best, 0.8f), colour};
  }
  return {0, {}};
}

// The feet: feathered toes on the branch, dark claws hooked over the lower edge of the memo.
Layer feet(Vec p) {
  for (float foot_x : kFeetX) {
    if (std::abs(p.x - foot_x) > 34 || p.y < 400 || p.y > 462) continue;
    float toe = 1e9f, claw = 1e9f, claw_along = 0;
    for (int t = 0; t < 3; ++t) {
      const float spread = float(t - 1);
      const Vec root{foot_x + spread * 6.f, 448.f};
      const Vec knuckle{foot_x + spread * 16.f, 426.f - 3.f * (1 - std::abs(spread))};
      toe = std::min(toe, segment(p, root, knuckle) - 8.5f);
      const StrokeHit hit = tapered_stroke(p, knuckle, knuckle + Vec{spread * 5.f, -10.f},
                                           knuckle + Vec{spread * 7.f + 3.f, -14.f}, 6.f, 1.f);
      if (hit.distance < claw) {
        claw = hit.distance;
        claw_along = hit.along;
      }
    }
    const float ankle = ellipse_at(p, {foot_x, 452.f}, 20.f, 11.f);
    toe = smooth_union(toe, ankle, 6.f);
    if (claw < 1.5f && claw < toe + 1.f) {
      Rgb colour = mix(Rgb{70, 66, 70}, Rgb{22, 20, 22}, claw_along);
      colour = mix(colour, Rgb{150, 146, 150}, clamp01(-claw / 2.f) * 0.35f * (1 - claw_along));
      return {cover(claw, 0.6f), colour};
    }
    if (toe < 1.5f) {
      const float fluff = noise(p.x * 0.45f, p.y * 0.35f, 127u);
      Rgb colour = Rgb{214, 186, 146} * (0.8f + 0.3f * fluff);
      colour = colour * (0.7f + 0.35f * clamp01(-toe / 7.f));
      // The fluffy edge.
      const float ragged = toe + 2.5f * (fluff - 0.5f);
      return {cover(ragged, 0.9f), colour};
    }
  }
  return {0, {}};
}

// The word "Memo" in rounded strokes, as if written with a broad pen.
struct Stroke {
  Vec a, b;
};

constexpr float kTextLeft = 90.f;
constexpr float kTextBase = 290.f;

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
  colour = over(colour, wing(p, -1));
  colour = over(colour, wing(p, 1));
  colour = over(colour, owl_body(p));
  colour = over(colour, facial_disc(p));
  colour = over(colour, brows_and_throat(p));
  colour = over(colour, ear_tufts(p));
  colour = over(colour, eye(p));
  colour = over(colour, beak(p));
  colour = over(colour, branch(p));
  colour = over(colour, memo_shadow(p));
  colour = over(colour, memo(p));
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

}  // namespace

TBitmap memo_picture() {
  TBitmap picture(kWidth, kHeight);
  constexpr std::array<Vec, 4> kSamples = {{{0.25f, 0.25f}, {0.75f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}}};
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const float radius = oval_radius(x + 0.5f, y + 0.5f);
      if (radius > 1.f) continue;  // black outside the oval
      Rgb sum;
      for (const Vec& s : kSamples) sum = sum + scene({float(x) + s.x, float(y) + s.y});
      Rgb colour = sum * 0.25f;
      // The vignette darkens the picture towards the rim of the oval.
      const float fade = smoothstep(0.74f, 1.f, radius);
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

}  // namespace pictures
