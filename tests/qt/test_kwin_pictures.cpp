// Pictures as KWin's ScreenShot2 hands them over (a description and the bytes of a pipe) and
// the cursor told from two pictures of the same area, one with it and one without.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QVariantMap>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "platform/qt/kwin/CursorPicture.h"
#include "platform/qt/kwin/KWinScreenShot.h"
#include "platform/qt/kwin/RawPicture.h"

namespace {

// A description as KWin sends it: the numbers as unsigned 32-bit values.
QVariantMap description(const QString& type, quint32 width, quint32 height, quint32 stride, quint32 format) {
  return {{QStringLiteral("type"), type},
          {QStringLiteral("width"), width},
          {QStringLiteral("height"), height},
          {QStringLiteral("stride"), stride},
          {QStringLiteral("format"), format}};
}

TEST(DescribeRawPicture, TakesOnlyWhatCanBeRead) {
  struct Case {
    const char* name;
    QVariantMap reply;
    bool readable;
  };
  const Case kCases[] = {
      {"32-bit words", description("raw", 4, 3, 16, QImage::Format_RGB32), true},
      {"rows padded", description("raw", 3, 2, 16, QImage::Format_ARGB32_Premultiplied), true},
      {"24-bit rows", description("raw", 5, 2, 15, QImage::Format_RGB888), true},
      {"another type", description("png", 4, 3, 16, QImage::Format_RGB32), false},
      {"no width", description("raw", 0, 3, 16, QImage::Format_RGB32), false},
      {"no height", description("raw", 4, 0, 16, QImage::Format_RGB32), false},
      {"invalid format", description("raw", 4, 3, 16, QImage::Format_Invalid), false},
      {"unknown format", description("raw", 4, 3, 16, QImage::NImageFormats), false},
      {"bits without a colour table", description("raw", 8, 3, 1, QImage::Format_Mono), false},
      {"stride shorter than a row", description("raw", 4, 3, 15, QImage::Format_RGB32), false},
      // Colours of fewer bits than the rows store them in (found by the fuzz target
      // kwin_raw_picture): RGB666 has 18 bits of colour in 24, so 3 pixels need 9 bytes, not 7.
      {"18-bit colours in rows of 24-bit pixels", description("raw", 3, 2, 9, QImage::Format_RGB666), true},
      {"a stride that holds only the colour bits", description("raw", 3, 2, 8, QImage::Format_RGB666), false},
      {"12-bit colours in 16-bit pixels, stride too short", description("raw", 3, 2, 5, QImage::Format_RGB444), false},
      {"no stride", QVariantMap{{"type", "raw"}, {"width", 4u}, {"height", 3u}, {"format", 4u}}, false},
      {"empty reply", QVariantMap{}, false},
  };
  for (const Case& c : kCases) {
    RawPicture picture;
    EXPECT_EQ(describe_raw_picture(c.reply, picture), c.readable) << c.name;
    if (c.readable) {
      EXPECT_EQ(picture.width, c.reply.value("width").toInt()) << c.name;
      EXPECT_EQ(picture.height, c.reply.value("height").toInt()) << c.name;
      EXPECT_EQ(raw_picture_size(picture), c.reply.value("stride").toLongLong() * c.reply.value("height").toLongLong())
          << c.name;
    }
  }
}

// A raw picture of `format` made by Qt from 32-bit colours 0xAARRGGBB, its rows `stride` bytes
// apart with the padding filled with garbage.
RawPicture raw_from(const std::vector<std::vector<std::uint32_t>>& rows, QImage::Format format, int padding = 0) {
  const int height = int(rows.size()), width = int(rows[0].size());
  QImage argb(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) argb.setPixel(x, y, rows[std::size_t(y)][std::size_t(x)]);
  const QImage converted = argb.convertToFormat(format);
  RawPicture picture;
  picture.width = width;
  picture.height = height;
  picture.format = format;
  picture.stride = int(converted.bytesPerLine()) + padding;
  picture.bytes = QByteArray(qsizetype(picture.stride) * height, char(0x5A));
  for (int y = 0; y < height; ++y)
    std::memcpy(picture.bytes.data() + qsizetype(y) * picture.stride, converted.constScanLine(y),
                std::size_t(converted.bytesPerLine()));
  return picture;
}

TEST(CopyRawPicture, OpaqueWordsWhateverTheFormat) {
  const std::vector<std::vector<std::uint32_t>> colours = {
      {0xFFFF0000, 0xFF00FF00, 0xFF0000FF},
      {0xFF123456, 0xFFFFFFFF, 0xFF000000},
  };
  struct Case {
    const char* name;
    QImage::Format format;
    int padding;
  };
  const Case kCases[] = {
      {"RGB32", QImage::Format_RGB32, 0},
      {"RGB32, rows padded", QImage::Format_RGB32, 12},
      // Rows that begin between words (found by the fuzz target kwin_raw_picture: they were read
      // as words, which the undefined-behaviour sanitizer of the sanitize preset refuses).
      {"RGB32, rows a byte longer than whole words", QImage::Format_RGB32, 1},
      {"ARGB32 premultiplied", QImage::Format_ARGB32_Premultiplied, 4},
      {"RGBA8888 (bytes R, G, B, A)", QImage::Format_RGBA8888, 0},
      {"RGBX8888", QImage::Format_RGBX8888, 8},
      {"RGB888, 24 bits", QImage::Format_RGB888, 3},
      {"BGR30", QImage::Format_BGR30, 0},
  };
  for (const Case& c : kCases) {
    TBitmap screen;
    ASSERT_TRUE(copy_raw_picture(raw_from(colours, c.format, c.padding), screen)) << c.name;
    ASSERT_EQ(screen.Width(), 3) << c.name;
    ASSERT_EQ(screen.Height(), 2) << c.name;
    EXPECT_EQ(screen.BitsPerPixel, 32) << c.name;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(screen.ScanLine(y)[x], colours[y][x]) << c.name << " at " << x << "," << y;
  }
}

TEST(CopyRawPicture, AlphaOfTheScreenMeansNothing) {
  // A compositor leaves any alpha in a screen picture; the picture is opaque.
  RawPicture picture = raw_from({{0xFF102030, 0xFF405060}}, QImage::Format_RGB32);
  auto* words = reinterpret_cast<std::uint32_t*>(picture.bytes.data());
  words[0] = 0x00102030;
  words[1] = 0x7F405060;
  picture.format = QImage::Format_ARGB32_Premultiplied;
  TBitmap screen;
  ASSERT_TRUE(copy_raw_picture(picture, screen));
  EXPECT_EQ(screen.ScanLine(0)[0], 0xFF102030u);
  EXPECT_EQ(screen.ScanLine(0)[1], 0xFF405060u);
}

TEST(CopyRawPicture, StorageKeptWhileTheSizeStays) {
  TBitmap screen(3, 2);
  const std::uint32_t* storage = screen.ScanLine(0);
  ASSERT_TRUE(copy_raw_picture(raw_from({{1, 2, 3}, {4, 5, 6}}, QImage::Format_RGB32), screen));
  EXPECT_EQ(screen.ScanLine(0), storage);
  EXPECT_EQ(screen.ScanLine(1)[2], 0xFF000006u);

  ASSERT_TRUE(copy_raw_picture(raw_from({{7, 8}}, QImage::Format_RGB32), screen));
  EXPECT_EQ(screen.Width(), 2);
  EXPECT_EQ(screen.Height(), 1);
  EXPECT_EQ(screen.ScanLine(0)[1], 0xFF000008u);
}

TEST(CopyRawPicture, IncompletePictureLeavesTheBitmapAlone) {
  RawPicture picture = raw_from({{1, 2, 3}, {4, 5, 6}}, QImage::Format_RGB32);
  picture.bytes.chop(1);
  TBitmap screen(5, 5);
  screen.SetPixel(1, 1, RGB(9, 8, 7));
  const TBitmap before = screen;
  EXPECT_FALSE(copy_raw_picture(picture, screen));
  EXPECT_TRUE(screen == before);
  EXPECT_TRUE(raw_picture_image(picture).isNull());
}

TEST(RawPictureImage, OwnsItsPixels) {
  RawPicture picture = raw_from({{0xFFAABBCC, 0xFF010203}}, QImage::Format_RGB32, 8);
  const QImage image = raw_picture_image(picture);
  picture.bytes.fill(0);
  ASSERT_EQ(image.size(), QSize(2, 1));
  EXPECT_EQ(image.pixel(0, 0), 0xFFAABBCCu);
  EXPECT_EQ(image.pixel(1, 0), 0xFF010203u);
}

// Both ends of a pipe.
struct TestPipe {
  int ends[2] = {-1, -1};
  TestPipe() { EXPECT_EQ(::pipe(ends), 0); }
  ~TestPipe() {
    for (int end : ends)
      if (end >= 0) ::close(end);
  }
  void write(const QByteArray& bytes) { ASSERT_EQ(::write(ends[1], bytes.constData(), std::size_t(bytes.size())), bytes.size()); }
  void close_writer() {
    ::close(ends[1]);
    ends[1] = -1;
  }
};

TEST(ReadPipe, ExactlyTheBytesAsked) {
  TestPipe pipe;
  pipe.write("0123456789");
  QByteArray bytes;
  ASSERT_EQ(read_pipe(pipe.ends[0], 6, bytes, 10000), PipeRead::Complete);
  EXPECT_EQ(bytes, QByteArray("012345"));
}

TEST(ReadPipe, WriterGoneEarlyIsAFailure) {
  TestPipe pipe;
  pipe.write("0123");
  pipe.close_writer();
  QByteArray bytes;
  // Time enough that only the end of the writer can end the read.
  EXPECT_EQ(read_pipe(pipe.ends[0], 6, bytes, 3600 * 1000), PipeRead::Ended);
}

TEST(ReadPipe, SilentWriterEndsTheRead) {
  // The writer keeps its end open and writes nothing: the read gives up instead of hanging.
  TestPipe pipe;
  pipe.write("01");
  QByteArray bytes;
  EXPECT_EQ(read_pipe(pipe.ends[0], 6, bytes, 20), PipeRead::TimedOut);
}

TEST(ScreenshotFailureText, SaysWhatToDo) {
  struct Case {
    const char* error;
    const char* contains;
  };
  const Case kCases[] = {
      {"org.kde.KWin.ScreenShot2.Error.NoAuthorized", "アプリケーションメニューの Velmorix から起動して下さい"},
      {"org.freedesktop.DBus.Error.ServiceUnknown", "インターフェース"},
      {"org.freedesktop.DBus.Error.UnknownObject", "インターフェース"},
      {"org.freedesktop.DBus.Error.UnknownMethod", "インターフェース"},
      {"org.freedesktop.DBus.Error.NoReply", "数秒待っても"},
      {"org.freedesktop.DBus.Error.Timeout", "数秒待っても"},
      {"org.kde.KWin.ScreenShot2.Error.Cancelled", "取り消しました"},
      {"org.kde.KWin.ScreenShot2.Error.Something", "org.kde.KWin.ScreenShot2.Error.Something"},
  };
  for (const Case& c : kCases)
    EXPECT_NE(screenshot_failure_text(QString::fromLatin1(c.error)).find(c.contains), std::string::npos) << c.error;
}

// A picture of `width` × `height` in one colour, with `changes` painted over it.
struct Paint {
  int x, y;
  QRgb colour;
};
QImage picture(int width, int height, QRgb background, std::initializer_list<Paint> changes = {}) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(background);
  for (const Paint& paint : changes) image.setPixel(paint.x, paint.y, paint.colour);
  return image;
}

// The icon as text, one row a line: '.' transparent, 'o' opaque.
std::string shape(const TIcon& icon) {
  std::string text;
  for (int y = 0; y < icon.Height(); ++y) {
    for (int x = 0; x < icon.Width(); ++x) text += (icon.Argb(x, y) >> 24) == 0 ? '.' : 'o';
    text += '\n';
  }
  return text;
}

TEST(CursorFromDifference, TheDifferingPixelsFromTheirBoxCorner) {
  const QRgb grey = 0xFF808080, white = 0xFFFFFFFF, black = 0xFF000000;
  struct Case {
    const char* name;
    QImage with_cursor, without_cursor;
    const char* shape;  // nullptr: no cursor
  };
  const Case kCases[] = {
      {"the same pictures: no cursor", picture(8, 8, grey), picture(8, 8, grey), nullptr},
      {"different sizes", picture(8, 8, grey, {{1, 1, white}}), picture(8, 9, grey), nullptr},
      {"only alpha differs", picture(8, 8, 0x00808080), picture(8, 8, grey), nullptr},
      {"one pixel", picture(8, 8, grey, {{5, 6, white}}), picture(8, 8, grey), "o\n"},
      {"an arrow: its box from the corner, the rest transparent",
       picture(8, 8, grey, {{2, 3, black}, {2, 4, black}, {3, 4, white}, {2, 5, black}, {4, 5, black}}),
       picture(8, 8, grey), "o..\noo.\no.o\n"},
      {"at the picture's corners", picture(4, 3, grey, {{0, 0, black}, {3, 2, white}}), picture(4, 3, grey),
       "o...\n....\n...o\n"},
      {"over a background that is not plain",
       picture(3, 2, grey, {{0, 0, white}, {1, 0, black}, {2, 1, white}}),
       picture(3, 2, grey, {{0, 0, black}, {2, 1, white}}), "oo\n"},
  };
  for (const Case& c : kCases) {
    const std::optional<TIcon> icon = cursor_from_difference(c.with_cursor, c.without_cursor);
    if (!c.shape) {
      EXPECT_FALSE(icon) << c.name;
      continue;
    }
    ASSERT_TRUE(icon) << c.name;
    EXPECT_EQ(shape(*icon), c.shape) << c.name;
  }
}

TEST(CursorFromDifference, ColoursOfThePictureWithTheCursor) {
  // Opaque, whatever alpha the compositor left in the picture.
  const QImage with_cursor = picture(6, 6, 0xFF808080, {{1, 2, 0xFF102030}, {2, 2, 0xFFF0E0D0}, {3, 2, 0x00010203}});
  const std::optional<TIcon> icon = cursor_from_difference(with_cursor, picture(6, 6, 0xFF808080));
  ASSERT_TRUE(icon);
  ASSERT_EQ(icon->Width(), 3);
  ASSERT_EQ(icon->Height(), 1);
  EXPECT_EQ(icon->Argb(0, 0), 0xFF102030u);
  EXPECT_EQ(icon->Argb(1, 0), 0xFFF0E0D0u);
  EXPECT_EQ(icon->Argb(2, 0), 0xFF010203u);
}

TEST(CursorFromDifference, CutToTheLargestPicture) {
  QImage with_cursor = picture(80, 70, 0xFF808080);
  for (int y = 10; y < 70; ++y)
    for (int x = 5; x < 65; ++x) with_cursor.setPixel(x, y, 0xFFFFFFFF);
  const std::optional<TIcon> icon = cursor_from_difference(with_cursor, picture(80, 70, 0xFF808080));
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->Width(), kLargestCursorPicture);
  EXPECT_EQ(icon->Height(), kLargestCursorPicture);
  EXPECT_EQ(icon->Argb(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(icon->Argb(kLargestCursorPicture - 1, kLargestCursorPicture - 1), 0xFFFFFFFFu);
}

}  // namespace
