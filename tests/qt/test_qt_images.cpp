// The clipboard's pictures live in pooled buffers that Qt hands back when it lets a picture go;
// a buffer must never serve two living pictures, or a paste would show the wrong screen.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdint>
#include <vector>

#include "platform/qt/QtImages.h"
#include "support/TestPictures.h"

namespace {

void fill(QImage& image, QRgb value) { image.fill(value); }

// The number of pixels that are not `value`.
int pixels_other_than(const QImage& image, QRgb value) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) count += row[x] != value;
  }
  return count;
}

TEST(PicturePool, APictureStillHeldIsNeverHandedOutAgainAndALetGoBufferIsReused) {
  PicturePool pool;
  QImage held = pool.take(64, 48);  // as the clipboard holds the screen picture
  ASSERT_FALSE(held.isNull());
  EXPECT_EQ(held.format(), QImage::Format_RGB32);
  EXPECT_EQ(held.size(), QSize(64, 48));
  fill(held, 0xFF112233);

  QImage next = pool.take(64, 48);
  ASSERT_FALSE(next.isNull());
  EXPECT_NE(next.constBits(), held.constBits());
  fill(next, 0xFF445566);
  EXPECT_EQ(pixels_other_than(held, 0xFF112233), 0) << "filling one picture changed another";

  // A copy keeps the picture alive: its buffer comes back only with the last copy.
  const uchar* buffer = held.constBits();
  QImage copy = held;
  held = QImage();
  EXPECT_EQ(pool.idle_buffers(), 0);
  copy = QImage();
  EXPECT_EQ(pool.idle_buffers(), 1);
  const QImage reused = pool.take(64, 48);
  EXPECT_EQ(reused.constBits(), buffer) << "the let-go buffer was not reused";
  EXPECT_EQ(pool.idle_buffers(), 0);
}

TEST(PicturePool, TwoBuffersWaitAtMostAndANewScreenSizeLetsTheOldOnesGo) {
  PicturePool pool;
  {
    std::vector<QImage> pictures;
    for (int i = 0; i < 3; ++i) pictures.push_back(pool.take(32, 32));
  }
  EXPECT_EQ(pool.idle_buffers(), 2);

  const QImage larger = pool.take(40, 30);
  EXPECT_EQ(larger.size(), QSize(40, 30));
  EXPECT_EQ(pool.idle_buffers(), 0) << "buffers of the old size are kept";
}

TEST(PicturePool, PreparedBuffersServeTheCapturesTwoPicturesWithoutNewMemory) {
  PicturePool pool;
  pool.prepare(64, 48);
  EXPECT_EQ(pool.idle_buffers(), 2);
  // During a capture the grab's picture is still on the clipboard when the composite's is taken.
  const QImage grab = pool.take(64, 48);
  const QImage composite = pool.take(64, 48);
  EXPECT_EQ(pool.idle_buffers(), 0) << "a picture was made anew instead of taken from the shelf";
  EXPECT_NE(grab.constBits(), composite.constBits());

  pool.prepare(64, 48);  // while both are held: two more, never one of those in use
  EXPECT_EQ(pool.idle_buffers(), 2);
  const QImage third = pool.take(64, 48);
  EXPECT_NE(third.constBits(), grab.constBits());
  EXPECT_NE(third.constBits(), composite.constBits());
}

TEST(PicturePool, APictureMayOutliveItsPool) {
  QImage picture;
  {
    PicturePool pool;
    picture = pool.take(16, 16);
  }
  fill(picture, 0xFF010203);
  EXPECT_EQ(pixels_other_than(picture, 0xFF010203), 0);
  picture = QImage();  // its buffer is freed, not given back to a pool that is gone
}

TEST(PicturePool, AnEmptySizeGivesANullPicture) {
  PicturePool pool;
  EXPECT_TRUE(pool.take(0, 10).isNull());
  EXPECT_TRUE(pool.take(10, 0).isNull());
}

TEST(CopyInto, PicturesGoBetweenTheProgramAndQtUnchangedIntoTheStorageTheyHave) {
  const TBitmap original = test_pattern(30, 20);
  PicturePool pool;
  QImage image = pool.take(30, 20);
  copy_into(original, image);
  EXPECT_EQ(QColor(image.pixel(29, 19)), to_qcolor(original.Pixel(29, 19)));

  TBitmap target(5, 5);  // another size: it takes the picture's
  target.Transparent = true;
  target.BitsPerPixel = 24;
  copy_into(image, target);
  EXPECT_TRUE(target == original);
  EXPECT_TRUE(target.Transparent) << "the flag belongs to the bitmap's owner";
  EXPECT_EQ(target.BitsPerPixel, 32);

  const std::uint32_t* storage = target.ScanLine(0);
  const TBitmap all_black(30, 20);
  QImage black = pool.take(30, 20);
  copy_into(all_black, black);
  copy_into(black, target);
  EXPECT_EQ(target.ScanLine(0), storage) << "same size, yet new storage";
  EXPECT_TRUE(target == all_black);
}

TEST(CopyInto, AnImageOfAnotherFormatArrivesOpaque) {
  QImage translucent(4, 3, QImage::Format_ARGB32);
  translucent.fill(qRgba(10, 20, 30, 255));
  translucent.setPixel(1, 1, qRgba(200, 100, 50, 255));
  TBitmap bitmap;
  copy_into(translucent, bitmap);
  ASSERT_EQ(bitmap.Width(), 4);
  ASSERT_EQ(bitmap.Height(), 3);
  EXPECT_EQ(bitmap.Pixel(1, 1), RGB(200, 100, 50));
  EXPECT_EQ(bitmap.Pixel(0, 0), RGB(10, 20, 30));
  EXPECT_EQ(bitmap.ScanLine(2)[3] >> 24, 0xFFu) << "the program's pixel words are opaque";
}

}  // namespace
