// The BMP encoder and its files: what an independent decoder reads back, the header, failed
// blocks and writes, and what is planted under the temporary name.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>

#include "capture/CaptureOutputs.h"
#include "graphics/BmpWriter.h"
#include "support/BmpDecode.h"
#include "support/Fixture.h"
#include "support/TestPictures.h"

namespace {

struct BmpCase {
  int width, height, depth;
};

class BmpRoundTrip : public VelmorixTest, public ::testing::WithParamInterface<BmpCase> {};

TEST_P(BmpRoundTrip, AnIndependentDecoderReadsTheSamePixels) {
  if (!bmp_decoder_available()) GTEST_SKIP() << "built without the image decoder";
  const BmpCase& c = GetParam();
  TBitmap original = test_pattern(c.width, c.height);
  original.BitsPerPixel = c.depth;
  ASSERT_TRUE(save_bmp_file(original, "round.bmp"));
  const std::optional<TBitmap> decoded = decode_bmp_file("round.bmp");
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(*decoded, original);
}

INSTANTIATE_TEST_SUITE_P(Sizes, BmpRoundTrip,
                         ::testing::Values(BmpCase{1, 1, 32}, BmpCase{7, 3, 32}, BmpCase{15, 22, 32},
                                           BmpCase{1, 1, 24}, BmpCase{5, 4, 24}, BmpCase{6, 2, 24},
                                           BmpCase{33, 17, 24}, BmpCase{64, 48, 32},
                                           // Larger than the block the writer encodes at once.
                                           BmpCase{1300, 1000, 32}, BmpCase{1501, 1001, 24}));

TEST(BmpHeader, IsAnUncompressedBottomUpInfoHeaderFile) {
  TBitmap bitmap(3, 2);
  bitmap.SetPixel(0, 1, RGB(10, 20, 30));  // bottom-left: first pixel of the file's data
  bitmap.BitsPerPixel = 24;
  const std::vector<std::uint8_t> file = encode_bmp(bitmap);
  auto u32 = [&](std::size_t at) { return file[at] | file[at + 1] << 8 | file[at + 2] << 16 | file[at + 3] << 24; };
  ASSERT_EQ(file.size(), 14u + 40u + 2u * 12u) << "rows of 9 bytes padded to 12";
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(u32(2), file.size());
  EXPECT_EQ(u32(10), 54u);
  EXPECT_EQ(u32(14), 40u);
  EXPECT_EQ(u32(18), 3u);
  EXPECT_EQ(u32(22), 2u) << "positive height: bottom-up";
  EXPECT_EQ(file[28], 24);
  EXPECT_EQ(u32(30), 0u) << "BI_RGB";
  EXPECT_EQ(file[54], 30);  // blue, green, red
  EXPECT_EQ(file[55], 20);
  EXPECT_EQ(file[56], 10);
}

// A screen's file is handed on in a few blocks; once one could not be written, no more follow
// and the encoding fails, so that no file with a hole in it is saved.
TEST(BmpBlocks, AFailedBlockEndsTheEncoding) {
  const TBitmap screen = test_pattern(1300, 1000);  // more than one block
  int blocks = 0;
  const auto write_block = [&blocks](const void*, std::size_t) {
    ++blocks;
    return false;  // the disk is full, say
  };
  EXPECT_FALSE(encode_bmp_blocks(screen, write_block));
  EXPECT_EQ(blocks, 1);
}

using BmpFile = VelmorixTest;

TEST_F(BmpFile, AFailedWriteKeepsTheGoodFileAndLeavesNoTemporary) {
  TBitmap good = test_pattern(4, 4);
  ASSERT_TRUE(save_bmp_file(good, "shot.bmp"));
  const std::optional<std::string> before = read_file("shot.bmp");
  std::filesystem::create_directory("shot.bmp.part");  // the temporary name cannot be created
  EXPECT_FALSE(save_bmp_file(test_pattern(8, 8), "shot.bmp"));
  EXPECT_EQ(read_file("shot.bmp"), before);
}

// Whatever lies under the temporary name is removed, never opened: a link's target keeps its
// content and the screenshot becomes a file of its own; a FIFO makes nothing wait.
TEST_F(BmpFile, WhatIsPlantedUnderTheTemporaryNameIsNeverWrittenThrough) {
  struct Case {
    const char* name;
    std::function<void()> plant;
  };
  const Case cases[] = {
      {"link to another file", [] { std::filesystem::create_symlink("victim.txt", "shot.bmp.part"); }},
      {"dangling link", [] { std::filesystem::create_symlink("created-by-link.txt", "shot.bmp.part"); }},
      {"FIFO", [] { ASSERT_EQ(mkfifo("shot.bmp.part", 0600), 0); }},
      {"leftover file", [] { write_file("shot.bmp.part", "half a picture"); }},
  };
  const TBitmap picture = test_pattern(6, 5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file("victim.txt", "keep me");
    std::filesystem::remove("shot.bmp");
    c.plant();
    ASSERT_TRUE(save_bmp_file(picture, "shot.bmp"));
    EXPECT_EQ(read_file("victim.txt"), "keep me");
    EXPECT_FALSE(file_exists("created-by-link.txt"));
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status("shot.bmp")));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status("shot.bmp.part")));
    const std::vector<std::uint8_t> expected = encode_bmp(picture);
    EXPECT_EQ(read_file("shot.bmp"), std::string(expected.begin(), expected.end()));
  }
}

TEST_F(BmpFile, OverwritesAnExistingFile) {
  ASSERT_TRUE(save_bmp_file(test_pattern(4, 4), "shot.bmp"));
  ASSERT_TRUE(save_bmp_file(test_pattern(2, 2), "shot.bmp"));
  EXPECT_EQ(read_file("shot.bmp")->size(), 14u + 40u + 2u * 2u * 4u);
  EXPECT_FALSE(file_exists("shot.bmp.part"));
}

}  // namespace
