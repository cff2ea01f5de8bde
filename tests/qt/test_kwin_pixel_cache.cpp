// The screen reads of the swatch and the preview on KWin: one area around the pointer at most
// once a tick, and none while the pointer rests.
#include <gtest/gtest.h>

#include <vector>

#include "platform/qt/kwin/PixelCache.h"

namespace {

// A screen of 100 × 80 whose pixel at (x, y) has the colour RGB(x, y, 7), and the areas asked.
struct FakeScreen {
  std::vector<TRect> asked;
  bool answers = true;

  PixelCache::AreaSource source() {
    return [this](const TRect& area, std::vector<TColor>& colors) {
      asked.push_back(area);
      if (!answers) return false;
      colors.clear();
      for (int y = area.Top; y < area.Bottom; ++y)
        for (int x = area.Left; x < area.Right; ++x) colors.push_back(RGB(x, y, 7));
      return true;
    };
  }
};

PixelCache cache_on(FakeScreen& screen, int side = 32) {
  PixelCache cache(screen.source(), side);
  cache.set_screen(TRect{0, 0, 100, 80});
  return cache;
}

bool same(const TRect& a, const TRect& b) {
  return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

TEST(PixelCache, OneAreaFromThePointerServesTheTick) {
  FakeScreen screen;
  PixelCache cache = cache_on(screen);
  cache.new_tick();
  EXPECT_EQ(cache.pixel(10, 20), RGB(10, 20, 7));
  std::vector<TColor> block;
  cache.block(10, 20, 3, 2, block);
  EXPECT_EQ(block, (std::vector<TColor>{RGB(10, 20, 7), RGB(11, 20, 7), RGB(12, 20, 7), RGB(10, 21, 7),
                                        RGB(11, 21, 7), RGB(12, 21, 7)}));
  ASSERT_EQ(screen.asked.size(), 1u);
  EXPECT_TRUE(same(screen.asked[0], TRect{10, 20, 42, 52}));
  EXPECT_EQ(cache.requests(), 1);
}

TEST(PixelCache, PointerAtRestAsksNothing) {
  FakeScreen screen;
  PixelCache cache = cache_on(screen);
  for (int tick = 0; tick < 5; ++tick) {
    cache.new_tick();
    EXPECT_EQ(cache.pixel(30, 40), RGB(30, 40, 7));
  }
  EXPECT_EQ(screen.asked.size(), 1u);
}

TEST(PixelCache, PointerMovedAsksAgainNextTick) {
  FakeScreen screen;
  PixelCache cache = cache_on(screen);
  const TPoint path[] = {{30, 40}, {31, 40}, {31, 40}, {5, 6}, {5, 6}, {31, 40}};
  for (const TPoint& at : path) {
    cache.new_tick();
    EXPECT_EQ(cache.pixel(at.x, at.y), RGB(at.x, at.y, 7));
  }
  ASSERT_EQ(screen.asked.size(), 4u);
  EXPECT_EQ(screen.asked[1].Left, 31);
  EXPECT_EQ(screen.asked[2].Left, 5);
  EXPECT_EQ(screen.asked[3].Left, 31);
}

TEST(PixelCache, AtMostOneRequestATick) {
  FakeScreen screen;
  PixelCache cache = cache_on(screen);
  cache.new_tick();
  EXPECT_EQ(cache.pixel(10, 10), RGB(10, 10, 7));
  // Elsewhere in the same tick: answered from the area read, which reaches (20, 20) but not
  // (60, 10).
  EXPECT_EQ(cache.pixel(20, 20), RGB(20, 20, 7));
  EXPECT_EQ(cache.pixel(60, 10), CLR_INVALID);
  EXPECT_EQ(screen.asked.size(), 1u);
  cache.new_tick();
  EXPECT_EQ(cache.pixel(60, 10), RGB(60, 10, 7));
  EXPECT_EQ(screen.asked.size(), 2u);
}

TEST(PixelCache, BlockLargerThanTheAreaWidensIt) {
  FakeScreen screen;
  PixelCache cache = cache_on(screen, 8);
  cache.new_tick();
  std::vector<TColor> block;
  cache.block(2, 3, 12, 10, block);
  ASSERT_EQ(screen.asked.size(), 1u);
  EXPECT_TRUE(same(screen.asked[0], TRect{2, 3, 14, 13}));
  EXPECT_EQ(block.back(), RGB(13, 12, 7));
}

TEST(PixelCache, BlockLargerThanTheLastAreaAsksAgainAtRest) {
  FakeScreen screen;
  PixelCache cache = cache_on(screen, 8);
  cache.new_tick();
  EXPECT_EQ(cache.pixel(2, 3), RGB(2, 3, 7));
  cache.new_tick();
  std::vector<TColor> block;
  cache.block(2, 3, 12, 10, block);
  ASSERT_EQ(screen.asked.size(), 2u);
  EXPECT_TRUE(same(screen.asked[1], TRect{2, 3, 14, 13}));
  EXPECT_EQ(block.back(), RGB(13, 12, 7));
  // The wider area serves the smaller reads that follow.
  cache.new_tick();
  EXPECT_EQ(cache.pixel(2, 3), RGB(2, 3, 7));
  EXPECT_EQ(screen.asked.size(), 2u);
}

TEST(PixelCache, OffTheScreenIsInvalidAndNotAsked) {
  FakeScreen screen;
  PixelCache cache = cache_on(screen);
  cache.new_tick();
  std::vector<TColor> block;
  // Across the right and bottom edges: only the part on the screen is asked.
  cache.block(98, 79, 3, 2, block);
  ASSERT_EQ(screen.asked.size(), 1u);
  EXPECT_TRUE(same(screen.asked[0], TRect{98, 79, 100, 80}));
  EXPECT_EQ(block, (std::vector<TColor>{RGB(98, 79, 7), RGB(99, 79, 7), CLR_INVALID, CLR_INVALID, CLR_INVALID,
                                        CLR_INVALID}));
  // Wholly off the screen: nothing to ask.
  cache.new_tick();
  EXPECT_EQ(cache.pixel(-40, 10), CLR_INVALID);  // the area of 32 ends left of the screen
  cache.new_tick();
  EXPECT_EQ(cache.pixel(150, 10), CLR_INVALID);
  EXPECT_EQ(screen.asked.size(), 1u);
  // Left of and above the screen, partly on it.
  cache.new_tick();
  EXPECT_EQ(cache.pixel(-2, -3), CLR_INVALID);
  ASSERT_EQ(screen.asked.size(), 2u);
  EXPECT_TRUE(same(screen.asked[1], TRect{0, 0, 30, 29}));
  cache.block(-2, -3, 3, 4, block);
  EXPECT_EQ(block.back(), RGB(0, 0, 7));
}

TEST(PixelCache, FailedReadGivesInvalidAndIsNotRepeatedAtRest) {
  FakeScreen screen;
  screen.answers = false;
  PixelCache cache = cache_on(screen);
  cache.new_tick();
  EXPECT_EQ(cache.pixel(10, 10), CLR_INVALID);
  cache.new_tick();
  EXPECT_EQ(cache.pixel(10, 10), CLR_INVALID);
  EXPECT_EQ(screen.asked.size(), 1u);
  screen.answers = true;
  cache.new_tick();
  EXPECT_EQ(cache.pixel(11, 10), RGB(11, 10, 7));
  EXPECT_EQ(screen.asked.size(), 2u);
}

TEST(PixelCache, ScreenOfANewSizeIsFollowed) {
  FakeScreen screen;
  PixelCache cache = cache_on(screen);
  cache.new_tick();
  EXPECT_EQ(cache.pixel(120, 10), CLR_INVALID);
  cache.set_screen(TRect{0, 0, 200, 80});
  cache.new_tick();
  EXPECT_EQ(cache.pixel(121, 10), RGB(121, 10, 7));
}

}  // namespace
