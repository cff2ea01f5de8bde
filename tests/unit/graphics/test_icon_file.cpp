// The bytes of .ico files: what the build writes for the window icon and what the loader
// reads from the directory to find the largest picture.
#include <gtest/gtest.h>

#include "graphics/IconFile.h"

namespace {

TIcon solid(int width, int height, std::uint32_t argb) {
  TIcon icon(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) icon.SetArgb(x, y, argb);
  return icon;
}

TEST(IconFileBytes, TheDirectoryListsEveryPictureWith256WrittenAsZero) {
  const std::vector<std::uint8_t> bytes =
      encode_icon_file({{solid(16, 16, 0xFF0000FF), 32}, {solid(256, 256, 0x80FF0000), 32}, {solid(48, 32, 0xFF00FF00), 24}});
  ASSERT_GE(bytes.size(), 6u + 3 * 16);
  EXPECT_EQ(bytes[6 + 16], 0);  // the 256-wide picture's width byte
  const std::vector<IconFileEntry> entries = icon_file_directory(bytes);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].width, 16);
  EXPECT_EQ(entries[1].width, 256);
  EXPECT_EQ(entries[1].height, 256);
  EXPECT_EQ(entries[2].width, 48);
  EXPECT_EQ(entries[2].height, 32);
  EXPECT_EQ(entries[2].bits_per_pixel, 24);
  EXPECT_EQ(largest_icon_entry(entries), 1);
}

TEST(IconFileBytes, ThePictureIsStoredBottomUpWithItsMaskAfterIt) {
  TIcon icon(2, 2);
  icon.SetArgb(0, 0, 0xFF112233);  // top-left, opaque
  icon.SetArgb(1, 1, 0x20445566);  // bottom-right, mostly see-through
  const std::vector<std::uint8_t> bytes = encode_icon_file({{icon, 32}});
  const std::size_t image = 22, pixels = image + 40;
  EXPECT_EQ(bytes[image + 8], 4);  // the height counts the colour rows and the mask rows
  // The bottom row first: (0, 1) see-through black, (1, 1) 0x20445566 as B G R A.
  const std::vector<std::uint8_t> bottom(bytes.begin() + std::ptrdiff_t(pixels), bytes.begin() + std::ptrdiff_t(pixels + 8));
  EXPECT_EQ(bottom, (std::vector<std::uint8_t>{0, 0, 0, 0, 0x66, 0x55, 0x44, 0x20}));
  const std::vector<std::uint8_t> top(bytes.begin() + std::ptrdiff_t(pixels + 8), bytes.begin() + std::ptrdiff_t(pixels + 16));
  EXPECT_EQ(top, (std::vector<std::uint8_t>{0x33, 0x22, 0x11, 0xFF, 0, 0, 0, 0}));
  // The mask, bottom row first, four bytes a row: both bottom pixels see-through, the top
  // row only its right pixel.
  EXPECT_EQ(bytes[pixels + 16], 0b11000000);
  EXPECT_EQ(bytes[pixels + 20], 0b01000000);
  EXPECT_EQ(bytes.size(), pixels + 16 + 8);
}

TEST(IconFileBytes, EqualSizesPreferMoreColoursAndBrokenFilesListNothing) {
  EXPECT_EQ(largest_icon_entry({{32, 32, 8}, {32, 32, 32}, {32, 32, 24}}), 1);
  EXPECT_EQ(largest_icon_entry({}), -1);

  std::vector<std::uint8_t> good = encode_icon_file({{solid(4, 4, 0xFF000000), 32}});
  std::vector<std::uint8_t> cursor = good;
  cursor[2] = 2;  // a cursor file, not an icon file
  std::vector<std::uint8_t> cut = good;
  cut.resize(cut.size() - 1);  // the picture runs beyond the end
  std::vector<std::uint8_t> empty_directory = {0, 0, 1, 0, 0, 0};
  EXPECT_EQ(icon_file_directory(good).size(), 1u);
  EXPECT_TRUE(icon_file_directory(cursor).empty());
  EXPECT_TRUE(icon_file_directory(cut).empty());
  EXPECT_TRUE(icon_file_directory(empty_directory).empty());
  EXPECT_TRUE(icon_file_directory({'B', 'M'}).empty());
}

}  // namespace
