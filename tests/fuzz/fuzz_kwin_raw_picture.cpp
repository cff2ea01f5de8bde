// KWin's answer to a screenshot: the reply's description (type, width, height, stride, format,
// each of any D-Bus type a buggy or hostile service may send) and the bytes of its pipe. A
// description that is accepted is sane; a picture that is copied has the described size and
// opaque pixels, the colours of the bytes where they are 32-bit words already; a picture that
// is not copied leaves the screen as it was.
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "platform/qt/kwin/RawPicture.h"

namespace {

// One value of the reply: a byte for its D-Bus type (0: missing; 1: u, KWin's; 2: i; 3: x;
// 4: s; 5: d), then the value.
void put_value(FuzzInput& input, QVariantMap& reply, const char* key) {
  switch (input.number<std::uint8_t>() % 6) {
    case 0: break;
    case 1: reply.insert(key, QVariant::fromValue(input.number<std::uint32_t>())); break;
    case 2: reply.insert(key, QVariant::fromValue(input.number<std::int32_t>())); break;
    case 3: reply.insert(key, QVariant::fromValue(qlonglong(input.number<std::int64_t>()))); break;
    case 4: reply.insert(key, QString::fromStdString(input.text())); break;
    case 5: reply.insert(key, input.number<double>()); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  QVariantMap reply;
  reply.insert(QStringLiteral("type"), input.flag() ? QStringLiteral("raw") : QStringLiteral("png"));
  for (const char* key : {"width", "height", "stride", "format"}) put_value(input, reply, key);

  RawPicture picture;
  if (!describe_raw_picture(reply, picture)) return 0;
  FUZZ_CHECK(picture.width >= 1 && picture.width <= 1 << 15 && picture.height >= 1 && picture.height <= 1 << 15);
  const int depth = QImage(1, 1, picture.format).depth();
  FUZZ_CHECK(depth >= 8 && std::int64_t(picture.stride) * 8 >= std::int64_t(picture.width) * depth);
  FUZZ_CHECK(raw_picture_size(picture) == qsizetype(picture.stride) * picture.height);

  // The pipe's bytes: what is left of the input, as many as KWin wrote.
  const std::vector<std::uint8_t> bytes = input.rest();
  picture.bytes = QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
  const bool whole = picture.bytes.size() >= raw_picture_size(picture);

  TBitmap screen(2, 3);
  screen.SetPixel(1, 2, RGB(1, 2, 3));
  const TBitmap before = screen;
  if (!copy_raw_picture(picture, screen)) {
    FUZZ_CHECK(screen == before);
  } else {
    FUZZ_CHECK(whole && screen.Width() == picture.width && screen.Height() == picture.height);
    FUZZ_CHECK(screen.BitsPerPixel == 32);
    const bool words = picture.format == QImage::Format_RGB32 || picture.format == QImage::Format_ARGB32 ||
                       picture.format == QImage::Format_ARGB32_Premultiplied;
    for (int y = 0; y < screen.Height(); ++y)
      for (int x = 0; x < screen.Width(); ++x) {
        const std::uint32_t pixel = screen.ScanLine(y)[x];
        FUZZ_CHECK(pixel >> 24 == 0xFF);
        if (!words) continue;
        std::uint32_t word;
        std::memcpy(&word, picture.bytes.constData() + qsizetype(y) * picture.stride + qsizetype(x) * 4, 4);
        FUZZ_CHECK((pixel & 0xFFFFFF) == (word & 0xFFFFFF));
      }
  }
  const QImage image = raw_picture_image(picture);
  FUZZ_CHECK(image.isNull() == !whole);
  if (!image.isNull()) FUZZ_CHECK(image.width() == picture.width && image.height() == picture.height);
  return 0;
}
