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

// One row of a bitmap as ready pixels: opaque, or its key colour see-through.
void bitmap_row(const TBitmap& bitmap, bool keyed, int y, std::uint32_t* to) {
  const std::uint32_t key = pixel_from_color(bitmap.TransparentColor()) & 0xFFFFFF;
  const std::uint32_t* from = bitmap.ScanLine(y);
  for (int x = 0; x < bitmap.Width(); ++x) {
    const std::uint32_t rgb = from[x] & 0xFFFFFF;
    to[x] = keyed && rgb == key ? 0 : 0xFF000000u | rgb;
  }
}

void icon_row(const TIcon& icon, int y, std::uint32_t* to) {
  for (int x = 0; x < icon.Width(); ++x) to[x] = premultiplied(icon.Argb(x, y));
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

std::uint32_t pixel_of(const Channels& channels) {
  std::uint32_t pixel = 0;
  for (int i = 0; i < 4; ++i)
    pixel |= std::uint32_t(std::clamp(std::lround(channels[std::size_t(i)]), 0L, 255L)) << (8 * i);
  return pixel;
}

// Scales a picture that is read one ready row at a time (`read_row(y, pixels)`), across and
// then down. Only a few rows are held at once, so a whole screenshot shrinks to a thumbnail
// without a full-size copy.
template <class ReadRow>
ReadyPicture scale_rows(int source_width, int source_height, int width, int height, ReadRow read_row) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  ReadyPicture result{width, height, std::vector<std::uint32_t>(std::size_t(width) * std::size_t(height), 0)};
  if (source_width <= 0 || source_height <= 0 || width == 0 || height == 0) return result;

  const std::vector<Contribution> across = plan_axis(source_width, width);
  const std::vector<Contribution> down = plan_axis(source_height, height);
  std::vector<std::uint32_t> source_row(static_cast<std::size_t>(source_width));

  // The last source rows scaled across: neighbouring target rows share at most one of them
  // when reducing, and the same one when enlarging.
  struct ScaledRow {
    int y = -1;
    std::vector<Channels> channels;
  };
  std::array<ScaledRow, 2> kept;
  std::size_t next_to_replace = 0;
  auto scaled_across = [&](int y) -> const std::vector<Channels>& {
    for (const ScaledRow& row : kept)
      if (row.y == y) return row.channels;
    ScaledRow& row = kept[next_to_replace];
    next_to_replace = 1 - next_to_replace;
    row.y = y;
    row.channels.assign(std::size_t(width), Channels{});
    read_row(y, source_row.data());
    for (int x = 0; x < width; ++x) {
      const Contribution& c = across[std::size_t(x)];
      Channels& sum = row.channels[std::size_t(x)];
      for (std::size_t i = 0; i < c.weights.size(); ++i) {
        const std::uint32_t pixel = source_row[std::size_t(c.first) + i];
        for (std::size_t k = 0; k < 4; ++k) sum[k] += float(pixel >> (8 * k) & 0xFF) * c.weights[i];
      }
    }
    return row.channels;
  };

  std::vector<Channels> sums(static_cast<std::size_t>(width));
  for (int y = 0; y < height; ++y) {
    const Contribution& c = down[std::size_t(y)];
    std::fill(sums.begin(), sums.end(), Channels{});
    for (std::size_t i = 0; i < c.weights.size(); ++i) {
      const std::vector<Channels>& row = scaled_across(c.first + int(i));
      for (int x = 0; x < width; ++x)
        for (std::size_t k = 0; k < 4; ++k) sums[std::size_t(x)][k] += row[std::size_t(x)][k] * c.weights[i];
    }
    std::uint32_t* to = &result.pixels[std::size_t(y) * std::size_t(width)];
    for (int x = 0; x < width; ++x) to[x] = pixel_of(sums[std::size_t(x)]);
  }
  return result;
}

}  // namespace

ReadyPicture ready_picture(const TBitmap& bitmap, bool keyed) {
  return ready_picture(bitmap, keyed, bitmap.Width(), bitmap.Height());
}

ReadyPicture ready_picture(const TBitmap& bitmap, bool keyed, int width, int height) {
  if (width == bitmap.Width() && height == bitmap.Height()) {
    ReadyPicture picture{width, height, std::vector<std::uint32_t>(std::size_t(width) * std::size_t(height))};
    for (int y = 0; y < height; ++y) bitmap_row(bitmap, keyed, y, &picture.pixels[std::size_t(y) * std::size_t(width)]);
    return picture;
  }
  return scale_rows(bitmap.Width(), bitmap.Height(), width, height,
                    [&](int y, std::uint32_t* to) { bitmap_row(bitmap, keyed, y, to); });
}

ReadyPicture ready_picture(const TIcon& icon) { return ready_picture(icon, icon.Width(), icon.Height()); }

ReadyPicture ready_picture(const TIcon& icon, int width, int height) {
  if (width == icon.Width() && height == icon.Height()) {
    ReadyPicture picture{width, height, std::vector<std::uint32_t>(std::size_t(width) * std::size_t(height))};
    for (int y = 0; y < height; ++y) icon_row(icon, y, &picture.pixels[std::size_t(y) * std::size_t(width)]);
    return picture;
  }
  return scale_rows(icon.Width(), icon.Height(), width, height, [&](int y, std::uint32_t* to) { icon_row(icon, y, to); });
}

ReadyPicture scaled(const ReadyPicture& picture, int width, int height) {
  if (width == picture.width && height == picture.height) return picture;
  return scale_rows(picture.width, picture.height, width, height, [&](int y, std::uint32_t* to) {
    std::copy_n(&picture.pixels[std::size_t(y) * std::size_t(picture.width)], picture.width, to);
  });
}
