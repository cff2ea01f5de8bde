// mutter's stream as the program reads it, without mutter: frames of every 32-bit layout and odd
// strides into the screen picture, the cursor metadata into a position, a hotspot and a straight
// picture, and the monitors' places in the whole picture.
#include <gtest/gtest.h>

#include <spa/buffer/meta.h>
#include <spa/param/video/raw.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/qt/mutter/MonitorLayout.h"
#include "platform/qt/mutter/StreamPixels.h"

namespace {

// ---- frames ----

// One pixel (red 0x11, green 0x22, blue 0x33, alpha or padding 0x44) in each layout's bytes.
struct LayoutCase {
  std::uint32_t video_format;
  PixelLayout layout;
  std::uint8_t bytes[4];
};

const LayoutCase kLayouts[] = {
    {SPA_VIDEO_FORMAT_BGRx, PixelLayout::BGRx, {0x33, 0x22, 0x11, 0x44}},
    {SPA_VIDEO_FORMAT_BGRA, PixelLayout::BGRA, {0x33, 0x22, 0x11, 0x44}},
    {SPA_VIDEO_FORMAT_RGBx, PixelLayout::RGBx, {0x11, 0x22, 0x33, 0x44}},
    {SPA_VIDEO_FORMAT_RGBA, PixelLayout::RGBA, {0x11, 0x22, 0x33, 0x44}},
    {SPA_VIDEO_FORMAT_xRGB, PixelLayout::xRGB, {0x44, 0x11, 0x22, 0x33}},
    {SPA_VIDEO_FORMAT_ARGB, PixelLayout::ARGB, {0x44, 0x11, 0x22, 0x33}},
    {SPA_VIDEO_FORMAT_xBGR, PixelLayout::xBGR, {0x44, 0x33, 0x22, 0x11}},
    {SPA_VIDEO_FORMAT_ABGR, PixelLayout::ABGR, {0x44, 0x33, 0x22, 0x11}},
};

TEST(StreamPixels, EveryLayoutGivesTheSameOpaqueWord) {
  for (const LayoutCase& c : kLayouts) {
    SCOPED_TRACE(int(c.layout));
    ASSERT_EQ(pixel_layout_of(c.video_format), c.layout);
    EXPECT_EQ(opaque_word(c.layout, c.bytes), 0xFF112233u);
  }
}

TEST(StreamPixels, FormatsOfOtherSizesAreNotRead) {
  for (const std::uint32_t format : {SPA_VIDEO_FORMAT_RGB, SPA_VIDEO_FORMAT_I420, SPA_VIDEO_FORMAT_RGB16,
                                     SPA_VIDEO_FORMAT_UNKNOWN})
    EXPECT_FALSE(pixel_layout_of(format)) << format;
}

// A frame whose pixel (x, y) has red x, green y, blue 7 (and 0x99 in the fourth byte), rows
// `stride` bytes apart with `padding_byte` between them.
std::vector<std::uint8_t> frame_bytes(PixelLayout layout, int width, int height, int stride) {
  std::vector<std::uint8_t> bytes(std::size_t(stride) * std::size_t(height), 0xEE);
  const LayoutCase* c = nullptr;
  for (const LayoutCase& known : kLayouts)
    if (known.layout == layout) c = &known;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* pixel = bytes.data() + std::size_t(y) * std::size_t(stride) + std::size_t(x) * 4;
      // Where the pattern pixel has 0x11/0x22/0x33/0x44, put red/green/blue/fourth.
      for (int i = 0; i < 4; ++i)
        pixel[i] = c->bytes[i] == 0x11 ? std::uint8_t(x) : c->bytes[i] == 0x22 ? std::uint8_t(y)
                 : c->bytes[i] == 0x33 ? std::uint8_t(7) : std::uint8_t(0x99);
    }
  return bytes;
}

struct CopyCase {
  const char* name;
  int stride_padding;  // bytes after each row
  int left, top;       // where the frame goes in a 6 × 5 screen
};

const CopyCase kCopies[] = {
    {"tight rows at the corner", 0, 0, 0},
    {"padded rows", 12, 0, 0},
    {"placed inside", 4, 2, 1},
    {"cut at the right and bottom", 0, 4, 3},
    {"cut at the left and top", 8, -2, -1},
};

TEST(StreamPixels, FramesOfEveryLayoutLandAtTheirPlaceRowByRow) {
  constexpr int kWidth = 4, kHeight = 3;
  for (const LayoutCase& layout : kLayouts)
    for (const CopyCase& c : kCopies) {
      SCOPED_TRACE(std::string(c.name) + ", layout " + std::to_string(int(layout.layout)));
      const int stride = kWidth * 4 + c.stride_padding;
      const std::vector<std::uint8_t> bytes = frame_bytes(layout.layout, kWidth, kHeight, stride);
      TBitmap screen(6, 5);
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) screen.ScanLine(y)[x] = 0x00ABCDEF;
      // The last row needs no padding after it.
      const FrameView view{layout.layout, kWidth, kHeight, stride, bytes.data(),
                           bytes.size() - std::size_t(c.stride_padding)};
      ASSERT_TRUE(copy_frame(view, screen, c.left, c.top));
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
          const int fx = x - c.left, fy = y - c.top;
          const bool inside = fx >= 0 && fx < kWidth && fy >= 0 && fy < kHeight;
          const std::uint32_t expected = inside ? 0xFF000007u | std::uint32_t(fx) << 16 | std::uint32_t(fy) << 8 : 0x00ABCDEFu;
          EXPECT_EQ(screen.ScanLine(y)[x], expected) << "at " << x << "," << y;
        }
    }
}

TEST(StreamPixels, FramesThatDoNotHoldTheirRowsAreRefused) {
  std::vector<std::uint8_t> bytes(64, 0);
  struct Case {
    const char* name;
    FrameView view;
    bool whole;
  };
  const Case cases[] = {
      {"exact", {PixelLayout::BGRx, 4, 4, 16, bytes.data(), 64}, true},
      {"last row without padding", {PixelLayout::BGRx, 3, 4, 16, bytes.data(), 60}, true},
      {"stride shorter than a row", {PixelLayout::BGRx, 4, 4, 12, bytes.data(), 64}, false},
      {"bytes end early", {PixelLayout::BGRx, 4, 4, 16, bytes.data(), 63}, false},
      {"no bytes", {PixelLayout::BGRx, 4, 4, 16, nullptr, 64}, false},
      {"empty", {PixelLayout::BGRx, 0, 4, 16, bytes.data(), 64}, false},
      {"negative stride", {PixelLayout::BGRx, 4, 1, -16, bytes.data(), 64}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(frame_is_whole(c.view), c.whole);
    TBitmap screen(4, 4);
    EXPECT_EQ(copy_frame(c.view, screen, 0, 0), c.whole);
  }
}

// A buffer's chunk as PipeWire hands it over: where in the block the frame lies, how many
// bytes and the stride it says, in the stream's format and size.
TEST(StreamPixels, ABuffersFrameIsWhereItsChunkSays) {
  std::vector<std::uint8_t> block(64, 0);
  const std::uint8_t* at = block.data();
  struct Case {
    const char* name;
    FrameBuffer buffer;
    bool read;
    int stride = 0;
    std::size_t offset = 0, size = 0;
  };
  const Case cases[] = {
      {"packed rows", {SPA_VIDEO_FORMAT_BGRx, 4, 2, at, 64, 0, 32, 16}, true, 16, 0, 32},
      {"a stride of 0: rows of the width", {SPA_VIDEO_FORMAT_RGBA, 4, 2, at, 64, 0, 32, 0}, true, 16, 0, 32},
      {"a stride larger than the width", {SPA_VIDEO_FORMAT_BGRA, 3, 2, at, 64, 0, 32, 16}, true, 16, 0, 32},
      {"an offset into the block", {SPA_VIDEO_FORMAT_xRGB, 2, 1, at, 64, 8, 8, 8}, true, 8, 8, 8},
      {"an offset beyond the block wraps", {SPA_VIDEO_FORMAT_xRGB, 2, 1, at, 64, 72, 8, 8}, true, 8, 8, 8},
      {"a size beyond the block ends with it", {SPA_VIDEO_FORMAT_BGRx, 2, 1, at, 64, 60, 100, 8}, true, 8, 60, 4},
      {"a format of another size", {SPA_VIDEO_FORMAT_RGB, 2, 1, at, 64, 0, 8, 8}, false},
      {"an empty chunk", {SPA_VIDEO_FORMAT_BGRx, 2, 1, at, 64, 0, 0, 8}, false},
      {"no block", {SPA_VIDEO_FORMAT_BGRx, 2, 1, nullptr, 64, 0, 8, 8}, false},
      // Sizes beyond what the program asks for (found by the fuzz target pipewire_frame): a width
      // of 2^31 and more turned negative, and its rows of width × 4 bytes overflowed.
      {"wider than any frame asked for", {SPA_VIDEO_FORMAT_ARGB, 0x18170002, 2, at, 64, 0, 64, 0}, false},
      {"taller than any frame asked for", {SPA_VIDEO_FORMAT_ARGB, 2, 16385, at, 64, 0, 64, 8}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<FrameView> frame = frame_in_buffer(c.buffer);
    ASSERT_EQ(frame.has_value(), c.read);
    if (!frame) continue;
    EXPECT_EQ(frame->width, int(c.buffer.width));
    EXPECT_EQ(frame->height, int(c.buffer.height));
    EXPECT_EQ(frame->stride, c.stride);
    EXPECT_EQ(frame->bytes, at + c.offset);
    EXPECT_EQ(frame->size, c.size);
  }
}

// ---- cursor metadata ----

// A metadata block as mutter writes it: spa_meta_cursor, then spa_meta_bitmap, then the pixels.
struct CursorBlock {
  std::vector<std::uint8_t> bytes;
  spa_meta_cursor& cursor() { return *reinterpret_cast<spa_meta_cursor*>(bytes.data()); }
  spa_meta_bitmap& bitmap() { return *reinterpret_cast<spa_meta_bitmap*>(bytes.data() + sizeof(spa_meta_cursor)); }
};

// A 2 × 2 RGBA premultiplied picture: opaque red, half-transparent white, transparent, opaque
// dark grey; at (10, 20) with its hotspot at (1, 0).
CursorBlock cursor_block() {
  CursorBlock block;
  block.bytes.assign(sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap) + 2 * 2 * 4, 0);
  block.cursor().id = 1;
  block.cursor().position = {10, 20};
  block.cursor().hotspot = {1, 0};
  block.cursor().bitmap_offset = sizeof(spa_meta_cursor);
  block.bitmap().format = SPA_VIDEO_FORMAT_RGBA;
  block.bitmap().size = {2, 2};
  block.bitmap().stride = 8;
  block.bitmap().offset = sizeof(spa_meta_bitmap);
  const std::uint8_t pixels[16] = {255, 0, 0, 255, 128, 128, 128, 128, 0, 0, 0, 0, 40, 40, 40, 255};
  std::memcpy(block.bytes.data() + sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap), pixels, sizeof pixels);
  return block;
}

TEST(CursorMetadata, PositionHotspotAndStraightPicture) {
  CursorBlock block = cursor_block();
  const std::optional<StreamCursor> cursor = read_cursor_metadata(block.bytes.data(), block.bytes.size());
  ASSERT_TRUE(cursor);
  EXPECT_EQ(cursor->position, (TPoint{10, 20}));
  EXPECT_EQ(cursor->hotspot, (TPoint{1, 0}));
  ASSERT_TRUE(cursor->picture);
  ASSERT_EQ(cursor->picture->Width(), 2);
  ASSERT_EQ(cursor->picture->Height(), 2);
  EXPECT_EQ(cursor->picture->Argb(0, 0), 0xFFFF0000u);
  EXPECT_EQ(cursor->picture->Argb(1, 0), 0x80FFFFFFu);  // 128 premultiplied by 128/255 is white
  EXPECT_EQ(cursor->picture->Argb(0, 1), 0x00000000u);
  EXPECT_EQ(cursor->picture->Argb(1, 1), 0xFF282828u);
}

TEST(CursorMetadata, WhatABlockSaysBesidesAPicture) {
  struct Case {
    const char* name;
    void (*change)(CursorBlock&);
    bool valid;
    enum { Picture, NoNewPicture, Invisible } picture;
  };
  const Case cases[] = {
      {"a picture", [](CursorBlock&) {}, true, Case::Picture},
      {"pointer off this monitor or hidden (id 0)", [](CursorBlock& b) { b.cursor().id = 0; }, false, Case::NoNewPicture},
      {"position only (no bitmap)", [](CursorBlock& b) { b.cursor().bitmap_offset = 0; }, true, Case::NoNewPicture},
      {"bitmap of format 0: no new picture", [](CursorBlock& b) { b.bitmap().format = 0; }, true, Case::NoNewPicture},
      {"bitmap without pixels: invisible", [](CursorBlock& b) { b.bitmap().offset = 0; }, true, Case::Invisible},
      {"bitmap of size 0: invisible", [](CursorBlock& b) { b.bitmap().size = {0, 0}; }, true, Case::Invisible},
      {"pixels past the block", [](CursorBlock& b) { b.bitmap().size = {2, 3}; }, true, Case::NoNewPicture},
      {"bitmap offset past the block", [](CursorBlock& b) { b.cursor().bitmap_offset = 4096; }, true, Case::NoNewPicture},
      {"bitmap of a format not read", [](CursorBlock& b) { b.bitmap().format = SPA_VIDEO_FORMAT_I420; }, true,
       Case::NoNewPicture},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CursorBlock block = cursor_block();
    c.change(block);
    const std::optional<StreamCursor> cursor = read_cursor_metadata(block.bytes.data(), block.bytes.size());
    ASSERT_EQ(bool(cursor), c.valid);
    if (!cursor) continue;
    EXPECT_EQ(cursor->position, (TPoint{10, 20}));
    switch (c.picture) {
      case Case::Picture: EXPECT_TRUE(cursor->picture && cursor->picture->Width() == 2); break;
      case Case::NoNewPicture: EXPECT_FALSE(cursor->picture); break;
      case Case::Invisible: EXPECT_TRUE(cursor->picture && cursor->picture->Empty()); break;
    }
  }
}

TEST(CursorMetadata, BlocksCutShortAreNotRead) {
  CursorBlock block = cursor_block();
  EXPECT_FALSE(read_cursor_metadata(block.bytes.data(), sizeof(spa_meta_cursor) - 1));
  EXPECT_FALSE(read_cursor_metadata(nullptr, block.bytes.size()));
  // The position alone is there, the picture's description is not.
  const std::optional<StreamCursor> cursor = read_cursor_metadata(block.bytes.data(), sizeof(spa_meta_cursor) + 4);
  ASSERT_TRUE(cursor);
  EXPECT_FALSE(cursor->picture);
}

// ---- monitors ----

LogicalMonitorFacts monitor_at(int x, int y, double scale, std::vector<LogicalMonitorFacts::Output> outputs,
                               unsigned transform = 0) {
  LogicalMonitorFacts monitor;
  monitor.x = x;
  monitor.y = y;
  monitor.scale = scale;
  monitor.transform = transform;
  monitor.outputs = std::move(outputs);
  return monitor;
}

TEST(MonitorLayout, PlacesInPhysicalPixels) {
  struct Expected {
    std::string connector;
    TRect physical, logical;
  };
  struct Case {
    const char* name;
    DisplayFacts facts;
    std::vector<Expected> placed;
    TPoint whole;
  };
  const Case cases[] = {
      {"one monitor", {true, {monitor_at(0, 0, 1, {{"Meta-0", 1280, 1024}})}},
       {{"Meta-0", {0, 0, 1280, 1024}, {0, 0, 1280, 1024}}}, {1280, 1024}},
      {"two side by side",
       {true, {monitor_at(0, 0, 1, {{"DP-1", 1920, 1080}}), monitor_at(1920, 0, 1, {{"HDMI-1", 1280, 1024}})}},
       {{"DP-1", {0, 0, 1920, 1080}, {0, 0, 1920, 1080}}, {"HDMI-1", {1920, 0, 3200, 1024}, {1920, 0, 3200, 1024}}},
       {3200, 1080}},
      {"logical layout at scale 2: logical places doubled",
       {true, {monitor_at(0, 0, 2, {{"eDP-1", 2560, 1600}}), monitor_at(1280, 0, 2, {{"DP-1", 3840, 2160}})}},
       {{"eDP-1", {0, 0, 2560, 1600}, {0, 0, 1280, 800}}, {"DP-1", {2560, 0, 6400, 2160}, {1280, 0, 3200, 1080}}},
       {6400, 2160}},
      {"physical layout: places as they are",
       {false, {monitor_at(0, 0, 2, {{"eDP-1", 2560, 1600}}), monitor_at(2560, 0, 1, {{"DP-1", 1920, 1080}})}},
       {{"eDP-1", {0, 0, 2560, 1600}, {0, 0, 2560, 1600}}, {"DP-1", {2560, 0, 4480, 1080}, {2560, 0, 4480, 1080}}},
       {4480, 1600}},
      {"turned a quarter: width and height swap", {true, {monitor_at(0, 0, 1, {{"DP-2", 1920, 1080}}, 1)}},
       {{"DP-2", {0, 0, 1080, 1920}, {0, 0, 1080, 1920}}}, {1080, 1920}},
      {"mirrored: recorded once", {true, {monitor_at(0, 0, 1, {{"DP-1", 1280, 1024}, {"DP-2", 1280, 1024}})}},
       {{"DP-1", {0, 0, 1280, 1024}, {0, 0, 1280, 1024}}}, {1280, 1024}},
      {"a layout left of and above (0, 0)",
       {true, {monitor_at(-1280, -100, 1, {{"DP-1", 1280, 1024}}), monitor_at(0, 0, 1, {{"DP-2", 1920, 1080}})}},
       {{"DP-1", {0, 0, 1280, 1024}, {-1280, -100, 0, 924}}, {"DP-2", {1280, 100, 3200, 1180}, {0, 0, 1920, 1080}}},
       {3200, 1180}},
      {"a monitor without a current mode is left out",
       {true, {monitor_at(0, 0, 1, {{"DP-1", 0, 0}}), monitor_at(0, 0, 1, {{"DP-2", 800, 600}})}},
       {{"DP-2", {0, 0, 800, 600}, {0, 0, 800, 600}}}, {800, 600}},
      {"no monitors", {true, {}}, {}, {0, 0}},
      // Facts no layout of mutter's has: the monitor is left out, never placed with numbers that
      // overflow (found by the fuzz target monitor_layout).
      {"a scale next to zero is left out",
       {true, {monitor_at(0, 0, 1e-300, {{"DP-1", 1920, 1080}}), monitor_at(0, 0, 1, {{"DP-2", 800, 600}})}},
       {{"DP-2", {0, 0, 800, 600}, {0, 0, 800, 600}}}, {800, 600}},
      {"a scale that is not a number is left out",
       {true, {monitor_at(0, 0, std::nan(""), {{"DP-1", 1920, 1080}})}}, {}, {0, 0}},
      {"a place at the end of the numbers is left out",
       {true, {monitor_at(2147483647, -2147483647 - 1, 1, {{"DP-1", 1920, 1080}})}}, {}, {0, 0}},
      {"a mode larger than any monitor's is left out", {true, {monitor_at(0, 0, 1, {{"DP-1", 939524096, 4}})}}, {}, {0, 0}},
      {"monitors too far apart for one picture: none",
       {true, {monitor_at(0, 0, 1, {{"DP-1", 1920, 1080}}), monitor_at(1000000, 0, 1, {{"DP-2", 1920, 1080}})}},
       {}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<PlacedMonitor> placed = place_monitors(c.facts);
    ASSERT_EQ(placed.size(), c.placed.size());
    for (std::size_t index = 0; index < placed.size(); ++index) {
      EXPECT_EQ(placed[index].connector, c.placed[index].connector);
      const TRect& physical = placed[index].physical;
      const TRect& expected = c.placed[index].physical;
      EXPECT_EQ((std::vector<int>{physical.Left, physical.Top, physical.Right, physical.Bottom}),
                (std::vector<int>{expected.Left, expected.Top, expected.Right, expected.Bottom}));
      const TRect& logical = placed[index].logical;
      const TRect& expected_logical = c.placed[index].logical;
      EXPECT_EQ((std::vector<int>{logical.Left, logical.Top, logical.Right, logical.Bottom}),
                (std::vector<int>{expected_logical.Left, expected_logical.Top, expected_logical.Right,
                                  expected_logical.Bottom}));
    }
    EXPECT_EQ(whole_size(placed), c.whole);
  }
}

TEST(MonitorLayout, StreamPointsInTheDesktopsCoordinates) {
  const std::vector<PlacedMonitor> placed = place_monitors(
      {true, {monitor_at(0, 0, 2, {{"eDP-1", 2560, 1600}}), monitor_at(1280, 0, 1, {{"DP-1", 1920, 1080}})}});
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(desktop_point(placed[0], {1001, 600}), (TPoint{500, 300}));  // halved, the half pixel dropped
  EXPECT_EQ(desktop_point(placed[1], {10, 20}), (TPoint{1290, 20}));
}

}  // namespace
