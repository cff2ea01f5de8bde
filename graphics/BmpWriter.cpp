#include "graphics/BmpWriter.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "graphics/LittleEndian.h"

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kHeadersSize = kFileHeaderSize + kBmpInfoHeaderSize;
// How much of a file is encoded before it is written.
constexpr std::size_t kBlockBytes = std::size_t(4) << 20;

int file_bits(const TBitmap& bitmap) { return bitmap.BitsPerPixel == 24 ? 24 : 32; }

std::size_t row_bytes(const TBitmap& bitmap) { return bmp_row_bytes(bitmap.Width(), file_bits(bitmap)); }

void encode_headers(const TBitmap& bitmap, std::uint8_t* h) {
  const std::size_t data_size = row_bytes(bitmap) * std::size_t(bitmap.Height());
  h[0] = 'B';
  h[1] = 'M';
  put32(h + 2, std::uint32_t(kHeadersSize + data_size));
  put32(h + 6, 0);
  put32(h + 10, std::uint32_t(kHeadersSize));
  encode_bmp_info_header(bitmap.Width(), bitmap.Height(), file_bits(bitmap), h + kFileHeaderSize);
}

}  // namespace

std::size_t bmp_row_bytes(int width, int bits_per_pixel) {
  const std::size_t pixels = std::size_t(width);
  return bits_per_pixel == 24 ? (pixels * 3 + 3) / 4 * 4 : pixels * 4;
}

void encode_bmp_info_header(int width, int height, int bits_per_pixel, std::uint8_t* info) {
  put32(info + 0, kBmpInfoHeaderSize);
  put32(info + 4, std::uint32_t(width));
  put32(info + 8, std::uint32_t(height));  // positive: bottom-up
  put16(info + 12, 1);                     // planes
  put16(info + 14, std::uint16_t(bits_per_pixel));
  put32(info + 16, 0);  // BI_RGB
  put32(info + 20, std::uint32_t(bmp_row_bytes(width, bits_per_pixel) * std::size_t(height)));
  put32(info + 24, 3780);  // 96 dpi in pixels per metre
  put32(info + 28, 3780);
  put32(info + 32, 0);
  put32(info + 36, 0);
}

// Written byte by byte, so the file is the same on every system.
void encode_bmp_row(const std::uint32_t* pixels, int width, int bits_per_pixel, std::uint8_t* row) {
  if (bits_per_pixel == 24) {
    for (int x = 0; x < width; ++x, row += 3) {
      row[0] = std::uint8_t(pixels[x]);
      row[1] = std::uint8_t(pixels[x] >> 8);
      row[2] = std::uint8_t(pixels[x] >> 16);
    }
    for (std::size_t pad = std::size_t(width) * 3; pad % 4 != 0; ++pad) *row++ = 0;
    return;
  }
  if constexpr (std::endian::native == std::endian::little) {
    // The pixel words already hold blue, green, red in the file's byte order here.
    for (int x = 0; x < width; ++x) {
      const std::uint32_t word = pixels[x] & 0xFFFFFF;
      std::memcpy(row + 4 * x, &word, 4);
    }
    return;
  }
  for (int x = 0; x < width; ++x, row += 4) put32(row, pixels[x] & 0xFFFFFF);
}

std::vector<std::uint8_t> encode_bmp(const TBitmap& bitmap) {
  std::vector<std::uint8_t> file;
  file.reserve(kHeadersSize + row_bytes(bitmap) * std::size_t(bitmap.Height()));
  encode_bmp_blocks(bitmap, [&file](const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    file.insert(file.end(), bytes, bytes + size);
    return true;
  });
  return file;
}

bool encode_bmp_blocks(const TBitmap& bitmap,
                       const std::function<bool(const void* data, std::size_t size)>& write_block) {
  // Rows are encoded into one block, handed on when the next row does not fit. The block is
  // kept from file to file, since fresh memory costs more to touch than the copy does.
  thread_local std::vector<std::uint8_t> block;
  const std::size_t stride = row_bytes(bitmap);
  const std::size_t rows_per_block = std::max<std::size_t>(1, kBlockBytes / std::max<std::size_t>(stride, 1));
  const std::size_t first_rows = std::min(rows_per_block, std::size_t(bitmap.Height()));
  block.resize(std::max(block.size(), kHeadersSize + first_rows * stride));

  encode_headers(bitmap, block.data());
  std::size_t used = kHeadersSize;
  for (int y = bitmap.Height() - 1; y >= 0; --y) {
    if (used + stride > block.size()) {
      if (!write_block(block.data(), used)) return false;
      used = 0;
    }
    encode_bmp_row(bitmap.ScanLine(y), bitmap.Width(), file_bits(bitmap), block.data() + used);
    used += stride;
  }
  return write_block(block.data(), used);
}
