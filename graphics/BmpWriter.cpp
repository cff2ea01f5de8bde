#include "graphics/BmpWriter.h"

#include <cstdio>
#include <cstring>

namespace {

void put16(std::uint8_t* at, std::uint32_t value) {
  at[0] = std::uint8_t(value);
  at[1] = std::uint8_t(value >> 8);
}
void put32(std::uint8_t* at, std::uint32_t value) {
  put16(at, value);
  put16(at + 2, value >> 16);
}

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;

}  // namespace

std::vector<std::uint8_t> encode_bmp(const TBitmap& bitmap) {
  const bool depth24 = bitmap.BitsPerPixel == 24;
  const std::size_t width = std::size_t(bitmap.Width()), height = std::size_t(bitmap.Height());
  const std::size_t row_bytes = depth24 ? (width * 3 + 3) / 4 * 4 : width * 4;
  const std::size_t offset = kFileHeaderSize + kInfoHeaderSize;
  std::vector<std::uint8_t> file(offset + row_bytes * height, 0);

  std::uint8_t* h = file.data();
  h[0] = 'B';
  h[1] = 'M';
  put32(h + 2, std::uint32_t(file.size()));
  put32(h + 10, std::uint32_t(offset));
  std::uint8_t* info = h + kFileHeaderSize;
  put32(info + 0, kInfoHeaderSize);
  put32(info + 4, std::uint32_t(width));
  put32(info + 8, std::uint32_t(height));  // positive: bottom-up
  put16(info + 12, 1);                     // planes
  put16(info + 14, depth24 ? 24 : 32);
  put32(info + 16, 0);  // BI_RGB
  put32(info + 20, std::uint32_t(row_bytes * height));
  put32(info + 24, 3780);  // 96 dpi in pixels per metre
  put32(info + 28, 3780);

  for (std::size_t y = 0; y < height; ++y) {
    const std::uint32_t* source = bitmap.ScanLine(int(height - 1 - y));
    std::uint8_t* row = file.data() + offset + y * row_bytes;
    if (!depth24) {
      // The pixel words already are B, G, R, A in memory order on little-endian machines;
      // write them byte by byte so that the file is the same everywhere.
      for (std::size_t x = 0; x < width; ++x) put32(row + 4 * x, source[x] & 0xFFFFFF);
      continue;
    }
    for (std::size_t x = 0; x < width; ++x) {
      row[3 * x] = std::uint8_t(source[x]);
      row[3 * x + 1] = std::uint8_t(source[x] >> 8);
      row[3 * x + 2] = std::uint8_t(source[x] >> 16);
    }
  }
  return file;
}

bool save_bmp_file(const TBitmap& bitmap, const std::string& path) {
  const std::vector<std::uint8_t> bytes = encode_bmp(bitmap);
  const std::string temporary = path + ".part";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const bool closed = std::fclose(file) == 0;
  // Some C libraries do not rename over an existing file: then remove it and try once more.
  bool renamed = written && closed && std::rename(temporary.c_str(), path.c_str()) == 0;
  if (written && closed && !renamed) {
    std::remove(path.c_str());
    renamed = std::rename(temporary.c_str(), path.c_str()) == 0;
  }
  if (!renamed) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}
