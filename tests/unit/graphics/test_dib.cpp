// Screen pictures in the layouts Windows hands them over on the clipboard (CF_DIB), read into
// a TBitmap, and the CF_DIB the program stores for other programs.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/Dib.h"

namespace {

void put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(std::uint8_t(value));
  out.push_back(std::uint8_t(value >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  put16(out, value);
  put16(out, value >> 16);
}

// A DIB as a producer lays it out: the header (40 bytes, or larger with the masks inside),
// the masks after a 40-byte header, the palette, then the rows in file order, each padded.
struct DibLayout {
  std::uint32_t header_size = 40;
  int width = 0;
  int height = 0;  // negative: top-down
  int bits = 32;
  std::uint32_t compression = 0;
  std::vector<std::uint32_t> masks;    // red, green, blue
  std::vector<std::uint32_t> palette;  // 0x00RRGGBB
  std::uint32_t colours_used = 0;
};

std::vector<std::uint8_t> make_dib(const DibLayout& layout, const std::vector<std::vector<std::uint8_t>>& rows) {
  std::vector<std::uint8_t> out;
  put32(out, layout.header_size);
  put32(out, std::uint32_t(layout.width));
  put32(out, std::uint32_t(layout.height));
  put16(out, 1);
  put16(out, std::uint32_t(layout.bits));
  put32(out, layout.compression);
  put32(out, 0);
  put32(out, 2835);
  put32(out, 2835);
  put32(out, layout.colours_used);
  put32(out, 0);
  if (layout.header_size > 40) {
    for (std::uint32_t mask : layout.masks) put32(out, mask);
    out.resize(layout.header_size, 0);
  } else {
    for (std::uint32_t mask : layout.masks) put32(out, mask);
  }
  for (std::uint32_t entry : layout.palette) put32(out, entry);
  const std::size_t stride = (std::size_t(layout.width) * std::size_t(layout.bits) + 31) / 32 * 4;
  for (const auto& row : rows) {
    std::vector<std::uint8_t> padded = row;
    padded.resize(stride, 0);
    out.insert(out.end(), padded.begin(), padded.end());
  }
  return out;
}

std::vector<std::uint8_t> bgr(std::initializer_list<TColor> colours) {
  std::vector<std::uint8_t> row;
  for (TColor colour : colours) {
    row.push_back(std::uint8_t(GetBValue(colour)));
    row.push_back(std::uint8_t(GetGValue(colour)));
    row.push_back(std::uint8_t(GetRValue(colour)));
  }
  return row;
}
std::vector<std::uint8_t> bgrx(std::initializer_list<TColor> colours, std::uint8_t fourth = 0) {
  std::vector<std::uint8_t> row;
  for (TColor colour : colours) {
    row.push_back(std::uint8_t(GetBValue(colour)));
    row.push_back(std::uint8_t(GetGValue(colour)));
    row.push_back(std::uint8_t(GetRValue(colour)));
    row.push_back(fourth);
  }
  return row;
}
std::vector<std::uint8_t> words16(std::initializer_list<std::uint32_t> values) {
  std::vector<std::uint8_t> row;
  for (std::uint32_t value : values) put16(row, value);
  return row;
}

constexpr TColor kRed = RGB(200, 10, 20), kGreen = RGB(30, 220, 40), kBlue = RGB(50, 60, 230);
constexpr TColor kWhite = RGB(255, 255, 255), kGrey = RGB(128, 128, 128), kBlack = RGB(0, 0, 0);

struct Case {
  const char* name;
  DibLayout layout;
  std::vector<std::vector<std::uint8_t>> rows;  // in file order
  std::vector<std::vector<TColor>> expected;    // top row first
  int bits_per_pixel;                           // what the TBitmap stands for
};

std::vector<Case> readable_cases() {
  return {
      {"24 bits, bottom-up, rows padded to four bytes",
       {40, 3, 2, 24},
       {bgr({kRed, kGreen, kBlue}), bgr({kWhite, kGrey, kBlack})},
       {{kWhite, kGrey, kBlack}, {kRed, kGreen, kBlue}},
       24},
      {"32 bits, top-down, the fourth byte ignored",
       {40, 2, -2, 32},
       {bgrx({kRed, kGreen}, 0x00), bgrx({kBlue, kWhite}, 0x7F)},
       {{kRed, kGreen}, {kBlue, kWhite}},
       32},
      {"32 bits with the masks after the header",
       {40, 2, 2, 32, 3, {0xFF0000, 0x00FF00, 0x0000FF}},
       {bgrx({kRed, kGreen}), bgrx({kBlue, kGrey})},
       {{kBlue, kGrey}, {kRed, kGreen}},
       32},
      {"32 bits with the masks inside a version 5 header",
       {124, 2, -1, 32, 3, {0xFF0000, 0x00FF00, 0x0000FF}},
       {bgrx({kGreen, kRed})},
       {{kGreen, kRed}},
       32},
      {"32 bits with red and blue swapped by the masks",
       {40, 1, 1, 32, 3, {0x0000FF, 0x00FF00, 0xFF0000}},
       {bgrx({RGB(50, 60, 230)})},  // bytes E6 3C 32: the masks take red from the first
       {{RGB(230, 60, 50)}},
       32},
      // A mask wider than 24 bits: its largest value times 255 overflowed 32 bits and read as 0.
      {"32 bits with a red mask of all 32 bits",
       {40, 2, 1, 32, 3, {0xFFFFFFFF, 0, 0}},
       {{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
       {{RGB(255, 0, 0), RGB(0, 0, 0)}},
       32},
      {"16 bits, 5-6-5 masks",
       {40, 2, -1, 16, 3, {0xF800, 0x07E0, 0x001F}},
       {words16({0xF800, 0x07FF})},  // pure red; full green and blue
       {{RGB(255, 0, 0), RGB(0, 255, 255)}},
       32},
      {"16 bits without masks: 5-5-5",
       {40, 2, -1, 16},
       {words16({0x7C00, 0x001F})},
       {{RGB(255, 0, 0), RGB(0, 0, 255)}},
       32},
      {"8 bits with a palette",
       {40, 3, 1, 8, 0, {}, {0x000000, 0xC80A14, 0x1EDC28}, 3},
       {{2, 1, 0}},
       {{kGreen, kRed, kBlack}},
       32},
      {"4 bits with a palette, two pixels a byte",
       {40, 3, 1, 4, 0, {}, {0x000000, 0xFFFFFF, 0x808080}, 3},
       {{0x12, 0x00}},
       {{kWhite, kGrey, kBlack}},
       32},
      {"1 bit with a palette, the first pixel in the top bit",
       {40, 9, 1, 1, 0, {}, {0x000000, 0xFFFFFF}, 0},
       {{0xA0, 0x80}},
       {{kWhite, kBlack, kWhite, kBlack, kBlack, kBlack, kBlack, kBlack, kWhite}},
       32},
      {"24 bits with a colour table nobody needs before the pixels",
       {40, 1, 1, 24, 0, {}, {0x123456, 0x654321}, 2},
       {bgr({kBlue})},
       {{kBlue}},
       24},
  };
}

TEST(ClipboardDib, EveryUncompressedLayoutReadsIntoTheRowsTopDown) {
  for (const Case& each : readable_cases()) {
    SCOPED_TRACE(each.name);
    const std::vector<std::uint8_t> dib = make_dib(each.layout, each.rows);
    const std::optional<TBitmap> bitmap = bitmap_from_dib(dib.data(), dib.size());
    ASSERT_TRUE(bitmap.has_value());
    ASSERT_EQ(bitmap->Height(), int(each.expected.size()));
    ASSERT_EQ(bitmap->Width(), int(each.expected[0].size()));
    EXPECT_EQ(bitmap->BitsPerPixel, each.bits_per_pixel);
    for (int y = 0; y < bitmap->Height(); ++y)
      for (int x = 0; x < bitmap->Width(); ++x) {
        EXPECT_EQ(bitmap->Pixel(x, y), each.expected[std::size_t(y)][std::size_t(x)]) << "at " << x << ", " << y;
        // Pixels on the screen are opaque, whatever the producer left in the fourth byte.
        EXPECT_EQ(bitmap->ScanLine(y)[x] >> 24, 0xFFu) << "at " << x << ", " << y;
      }
  }
}

TEST(ClipboardDib, LayoutsItDoesNotReadAndBrokenBytesGiveNothing) {
  const std::vector<std::uint8_t> good = make_dib({40, 2, 2, 24}, {bgr({kRed, kRed}), bgr({kRed, kRed})});
  ASSERT_TRUE(bitmap_from_dib(good.data(), good.size()).has_value());

  struct Broken {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<std::uint8_t> truncated = good;
  truncated.pop_back();
  std::vector<std::uint8_t> run_length = make_dib({40, 2, 1, 8, 1, {}, {0, 0}}, {{2, 1, 0, 1}});
  std::vector<std::uint8_t> no_width = make_dib({40, 0, 2, 24}, {});
  std::vector<std::uint8_t> short_header = good;
  short_header.resize(30);
  std::vector<std::uint8_t> header_beyond_end = good;
  header_beyond_end[0] = 0xFF;
  header_beyond_end[1] = 0xFF;
  std::vector<std::uint8_t> palette_too_long = make_dib({40, 1, 1, 1, 0, {}, {0, 0, 0}, 3}, {{0x80}});
  const Broken kBroken[] = {
      {"the last row cut short", truncated},
      {"run-length compressed", run_length},
      {"no width", no_width},
      {"shorter than a header", short_header},
      {"a header larger than the data", header_beyond_end},
      {"a palette larger than the bits allow", palette_too_long},
  };
  for (const Broken& each : kBroken) {
    SCOPED_TRACE(each.name);
    EXPECT_FALSE(bitmap_from_dib(each.bytes.data(), each.bytes.size()).has_value());
  }
}

TEST(ClipboardDib, TheStoredPictureIsA24BitBottomUpDibOfTheSamePixels) {
  TBitmap picture(3, 2);
  picture.SetPixel(0, 0, kRed);
  picture.SetPixel(1, 0, kGreen);
  picture.SetPixel(2, 0, kBlue);
  picture.SetPixel(0, 1, kWhite);
  picture.SetPixel(1, 1, kGrey);
  const std::vector<std::uint8_t> dib = dib_from_bitmap(picture);

  ASSERT_EQ(dib.size(), 40u + 2 * 12);  // 3 pixels of 3 bytes, padded to 12
  auto get32 = [&](std::size_t at) {
    return std::uint32_t(dib[at]) | std::uint32_t(dib[at + 1]) << 8 | std::uint32_t(dib[at + 2]) << 16 |
           std::uint32_t(dib[at + 3]) << 24;
  };
  EXPECT_EQ(get32(0), 40u);
  EXPECT_EQ(get32(4), 3u);
  EXPECT_EQ(get32(8), 2u);  // positive: the bottom row comes first
  EXPECT_EQ(dib[14], 24);
  EXPECT_EQ(get32(16), 0u);  // uncompressed
  EXPECT_EQ(get32(20), 24u);
  // The first row of the file is the picture's bottom row, blue, green, red.
  const std::vector<std::uint8_t> bottom(dib.begin() + 40, dib.begin() + 52);
  EXPECT_EQ(bottom, (std::vector<std::uint8_t>{255, 255, 255, 128, 128, 128, 0, 0, 0, 0, 0, 0}));
  const std::vector<std::uint8_t> top(dib.begin() + 52, dib.end());
  EXPECT_EQ(top, (std::vector<std::uint8_t>{20, 10, 200, 40, 220, 30, 230, 60, 50, 0, 0, 0}));

  const std::optional<TBitmap> back = bitmap_from_dib(dib.data(), dib.size());
  ASSERT_TRUE(back.has_value());
  EXPECT_TRUE(*back == picture);
}

TEST(ClipboardDib, BrokenBytesLeaveThePictureAsItWas) {
  TBitmap picture(2, 2);
  picture.SetPixel(1, 1, kRed);
  picture.BitsPerPixel = 24;
  std::vector<std::uint8_t> truncated = make_dib({40, 5, 5, 32}, {bgrx({kBlue, kBlue, kBlue, kBlue, kBlue})});
  EXPECT_FALSE(read_dib(truncated.data(), truncated.size(), picture));
  EXPECT_EQ(picture.Width(), 2);
  EXPECT_EQ(picture.Pixel(1, 1), kRed);
  EXPECT_EQ(picture.BitsPerPixel, 24);
}

}  // namespace
