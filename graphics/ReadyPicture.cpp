#include "graphics/ReadyPicture.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

std::uint32_t premultiplied(std::uint32_t argb) {
  const std::uint32_t alpha = argb >> 24;
  if (alpha == 255) return argb;
  if (alpha == 0) return 0;
  std::uint32_t result = alpha << 24;
  for (int shift = 0; shift < 24; shift += 8) result |= (((argb >> shift & 0xFF) * alpha + 127) / 255) << shift;
  return result;
}

// How the pixels of one direction map from the source to the target: for every target pixel,
// the first source pixel it takes from and the weight of each source pixel from there on.
struct Contribution {
  int first = 0;
  std::vector<float> weights;
};

std::vector<Contribution> plan_axis(int source, int target) {
  std::vector<Contribution> plan(static_cast<std::size_t>(target));
  const double ratio = double(source) / double(target);
  for (int t = 0; t < target; ++t) {
    Contribution& c = plan[std::size_t(t)];
    if (target >= source) {
      // Enlarging (or the same size): the source pixel under the target pixel's centre.
      c.first = std::min(int((t + 0.5) * ratio), source - 1);
      c.weights = {1.0f};
      continue;
    }
    // Reducing: every source pixel in [begin, end) counts by how much of it lies inside.
    const double begin = t * ratio, end = (t + 1) * ratio;
    c.first = int(begin);
    for (int s = c.first; s < source && s < end; ++s) {
      const double covered = std::min(end, s + 1.0) - std::max(begin, double(s));
      c.weights.push_back(float(covered / ratio));
    }
  }
  return plan;
}

using Channels = std::array<float, 4>;

Channels channels_of(std::uint32_t pixel) {
  return {float(pixel & 0xFF), float(pixel >> 8 & 0xFF), float(pixel >> 16 & 0xFF), float(pixel >> 24)};
}

std::uint32_t pixel_of(const Channels& channels) {
  std::uint32_t pixel = 0;
  for (int i = 0; i < 4; ++i)
    pixel |= std::uint32_t(std::clamp(std::lround(channels[std::size_t(i)]), 0L, 255L)) << (8 * i);
  return pixel;
}

}  // namespace

ReadyPicture ready_picture(const TBitmap& bitmap, bool keyed) {
  ReadyPicture picture{bitmap.Width(), bitmap.Height(), {}};
  picture.pixels.resize(std::size_t(picture.width) * std::size_t(picture.height));
  const std::uint32_t key = pixel_from_color(bitmap.TransparentColor()) & 0xFFFFFF;
  std::uint32_t* to = picture.pixels.data();
  for (int y = 0; y < bitmap.Height(); ++y) {
    const std::uint32_t* from = bitmap.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x) {
      const std::uint32_t rgb = from[x] & 0xFFFFFF;
      *to++ = keyed && rgb == key ? 0 : 0xFF000000u | rgb;
    }
  }
  return picture;
}

ReadyPicture ready_picture(const TIcon& icon) {
  ReadyPicture picture{icon.Width(), icon.Height(), {}};
  picture.pixels.reserve(std::size_t(picture.width) * std::size_t(picture.height));
  for (int y = 0; y < icon.Height(); ++y)
    for (int x = 0; x < icon.Width(); ++x) picture.pixels.push_back(premultiplied(icon.Argb(x, y)));
  return picture;
}

ReadyPicture scaled(const ReadyPicture& picture, int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == picture.width && height == picture.height) return picture;
  ReadyPicture result{width, height, std::vector<std::uint32_t>(std::size_t(width) * std::size_t(height), 0)};
  if (picture.width == 0 || picture.height == 0 || width == 0 || height == 0) return result;

  // Across first, then down; the intermediate rows keep their fractions.
  const std::vector<Contribution> across = plan_axis(picture.width, width);
  const std::vector<Contribution> down = plan_axis(picture.height, height);
  std::vector<Channels> rows(std::size_t(width) * std::size_t(picture.height));
  for (int y = 0; y < picture.height; ++y) {
    const std::uint32_t* from = &picture.pixels[std::size_t(y) * std::size_t(picture.width)];
    Channels* to = &rows[std::size_t(y) * std::size_t(width)];
    for (int x = 0; x < width; ++x) {
      const Contribution& c = across[std::size_t(x)];
      Channels sum{};
      for (std::size_t i = 0; i < c.weights.size(); ++i) {
        const Channels source = channels_of(from[std::size_t(c.first) + i]);
        for (std::size_t k = 0; k < 4; ++k) sum[k] += source[k] * c.weights[i];
      }
      to[x] = sum;
    }
  }
  std::vector<Channels> sums(static_cast<std::size_t>(width));
  for (int y = 0; y < height; ++y) {
    const Contribution& c = down[std::size_t(y)];
    std::fill(sums.begin(), sums.end(), Channels{});
    for (std::size_t i = 0; i < c.weights.size(); ++i) {
      const Channels* source = &rows[(std::size_t(c.first) + i) * std::size_t(width)];
      for (int x = 0; x < width; ++x)
        for (std::size_t k = 0; k < 4; ++k) sums[std::size_t(x)][k] += source[x][k] * c.weights[i];
    }
    std::uint32_t* to = &result.pixels[std::size_t(y) * std::size_t(width)];
    for (int x = 0; x < width; ++x) to[x] = pixel_of(sums[std::size_t(x)]);
  }
  return result;
}
