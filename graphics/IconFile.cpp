#include "graphics/IconFile.h"

#include <algorithm>

#include "graphics/LittleEndian.h"

namespace {

constexpr std::size_t kDirectoryHeader = 6;
constexpr std::size_t kDirectoryEntry = 16;
constexpr std::size_t kInfoHeader = 40;

// One picture as an icon file stores it: a bitmap header whose height counts the colour
// rows and the mask rows, the colour rows bottom-up, then the one-bit mask rows bottom-up
// (1 = see-through), each row padded to four bytes.
std::vector<std::uint8_t> encode_image(const IconFileImage& image) {
  const TIcon& icon = image.picture;
  const int width = icon.Width(), height = icon.Height();
  const bool alpha = image.bits_per_pixel == 32;
  const std::size_t colour_row = alpha ? std::size_t(width) * 4 : (std::size_t(width) * 3 + 3) / 4 * 4;
  const std::size_t mask_row = (std::size_t(width) + 31) / 32 * 4;
  std::vector<std::uint8_t> out;
  append32(out, kInfoHeader);
  append32(out, std::uint32_t(width));
  append32(out, std::uint32_t(height * 2));
  append16(out, 1);
  append16(out, alpha ? 32 : 24);
  append32(out, 0);  // uncompressed
  append32(out, std::uint32_t((colour_row + mask_row) * std::size_t(height)));
  for (int i = 0; i < 4; ++i) append32(out, 0);
  for (int y = height - 1; y >= 0; --y) {
    const std::size_t start = out.size();
    for (int x = 0; x < width; ++x) {
      const std::uint32_t argb = icon.Argb(x, y);
      out.push_back(std::uint8_t(argb));
      out.push_back(std::uint8_t(argb >> 8));
      out.push_back(std::uint8_t(argb >> 16));
      if (alpha) out.push_back(std::uint8_t(argb >> 24));
    }
    out.resize(start + colour_row, 0);
  }
  for (int y = height - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(mask_row, 0);
    for (int x = 0; x < width; ++x)
      if ((icon.Argb(x, y) >> 24) < 128) row[std::size_t(x) / 8] |= std::uint8_t(0x80 >> (x % 8));
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> encode_icon_file(const std::vector<IconFileImage>& images) {
  std::vector<std::vector<std::uint8_t>> encoded;
  for (const IconFileImage& image : images) encoded.push_back(encode_image(image));

  std::vector<std::uint8_t> out;
  append16(out, 0);  // reserved
  append16(out, 1);  // an icon, not a cursor
  append16(out, std::uint32_t(images.size()));
  std::size_t offset = kDirectoryHeader + kDirectoryEntry * images.size();
  for (std::size_t i = 0; i < images.size(); ++i) {
    const TIcon& icon = images[i].picture;
    out.push_back(std::uint8_t(icon.Width() >= 256 ? 0 : icon.Width()));  // 0 stands for 256
    out.push_back(std::uint8_t(icon.Height() >= 256 ? 0 : icon.Height()));
    out.push_back(0);  // no palette
    out.push_back(0);
    append16(out, 1);  // planes
    append16(out, images[i].bits_per_pixel == 32 ? 32 : 24);
    append32(out, std::uint32_t(encoded[i].size()));
    append32(out, std::uint32_t(offset));
    offset += encoded[i].size();
  }
  for (const auto& image : encoded) out.insert(out.end(), image.begin(), image.end());
  return out;
}

std::vector<IconFileEntry> icon_file_directory(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < kDirectoryHeader || get16(bytes.data() + 0) != 0 || get16(bytes.data() + 2) != 1) return {};
  const std::size_t count = get16(bytes.data() + 4);
  if (count == 0 || bytes.size() < kDirectoryHeader + count * kDirectoryEntry) return {};
  std::vector<IconFileEntry> entries;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = kDirectoryHeader + i * kDirectoryEntry;
    IconFileEntry entry;
    entry.width = bytes[at] == 0 ? 256 : bytes[at];
    entry.height = bytes[at + 1] == 0 ? 256 : bytes[at + 1];
    entry.bits_per_pixel = int(get16(bytes.data() + at + 6));
    const std::uint64_t size = get32(bytes.data() + at + 8), offset = get32(bytes.data() + at + 12);
    if (offset + size > bytes.size()) return {};  // a picture beyond the end: not a sound file
    entries.push_back(entry);
  }
  return entries;
}

int largest_icon_entry(const std::vector<IconFileEntry>& entries) {
  int best = -1;
  for (int i = 0; i < int(entries.size()); ++i) {
    if (best < 0) {
      best = i;
      continue;
    }
    const IconFileEntry& a = entries[std::size_t(i)];
    const IconFileEntry& b = entries[std::size_t(best)];
    const long long area_a = (long long)a.width * a.height, area_b = (long long)b.width * b.height;
    if (area_a > area_b || (area_a == area_b && a.bits_per_pixel > b.bits_per_pixel)) best = i;
  }
  return best;
}
