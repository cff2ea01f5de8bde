#include "platform/qt/kwin/RawPicture.h"

#include <QElapsedTimer>

#include <cerrno>
#include <cstring>
#include <limits>

#include <poll.h>
#include <unistd.h>

bool describe_raw_picture(const QVariantMap& reply, RawPicture& picture) {
  if (reply.value(QStringLiteral("type")).toString() != QStringLiteral("raw")) return false;
  bool ok_width = false, ok_height = false, ok_stride = false, ok_format = false;
  const qlonglong width = reply.value(QStringLiteral("width")).toLongLong(&ok_width);
  const qlonglong height = reply.value(QStringLiteral("height")).toLongLong(&ok_height);
  const qlonglong stride = reply.value(QStringLiteral("stride")).toLongLong(&ok_stride);
  const qlonglong format = reply.value(QStringLiteral("format")).toLongLong(&ok_format);
  if (!ok_width || !ok_height || !ok_stride || !ok_format) return false;
  constexpr qlonglong kLargest = 1 << 15;  // larger than any workspace
  if (width <= 0 || height <= 0 || width > kLargest || height > kLargest) return false;
  if (format <= QImage::Format_Invalid || format >= QImage::NImageFormats) return false;
  const auto image_format = QImage::Format(format);
  // The bits a pixel takes in a QImage's rows, which QPixelFormat does not tell: it counts the
  // colour bits only (18 for RGB666, which rows store in 24).
  const int depth = QImage(1, 1, image_format).depth();
  // Pictures of fewer than 8 bits a pixel (mono, indexed) carry no colour table in the pipe.
  if (depth < 8) return false;
  if (stride < (width * depth + 7) / 8 || stride > std::numeric_limits<int>::max() / height) return false;
  picture.width = int(width);
  picture.height = int(height);
  picture.stride = int(stride);
  picture.format = image_format;
  return true;
}

qsizetype raw_picture_size(const RawPicture& picture) { return qsizetype(picture.stride) * picture.height; }

namespace {

// The bytes as a QImage without a copy; valid while `picture` lives unchanged.
QImage view_of(const RawPicture& picture) {
  return QImage(reinterpret_cast<const uchar*>(picture.bytes.constData()), picture.width, picture.height,
                picture.stride, picture.format);
}

bool is_word_format(QImage::Format format) {
  return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
         format == QImage::Format_ARGB32_Premultiplied;
}

}  // namespace

bool copy_raw_picture(const RawPicture& picture, TBitmap& screen) {
  if (picture.width <= 0 || picture.height <= 0 || picture.bytes.size() < raw_picture_size(picture)) return false;
  // A screen is opaque: words of these three formats are 0xAARRGGBB already and only their alpha
  // is set; any other format goes through Qt's conversion first.
  QImage converted;
  const bool words = is_word_format(picture.format);
  if (!words) {
    converted = view_of(picture).convertToFormat(QImage::Format_RGB32);
    if (converted.isNull()) return false;
  }
  if (screen.Width() != picture.width || screen.Height() != picture.height) screen.SetSize(picture.width, picture.height);
  screen.BitsPerPixel = 32;
  for (int y = 0; y < picture.height; ++y) {
    // Copied as bytes: KWin's stride need not be whole words, and a row may begin anywhere.
    const char* from = words ? picture.bytes.constData() + qsizetype(y) * picture.stride
                             : reinterpret_cast<const char*>(converted.constScanLine(y));
    std::uint32_t* to = screen.ScanLine(y);
    std::memcpy(to, from, std::size_t(picture.width) * 4);
    for (int x = 0; x < picture.width; ++x) to[x] |= 0xFF000000u;
  }
  return true;
}

QImage raw_picture_image(const RawPicture& picture) {
  if (picture.width <= 0 || picture.height <= 0 || picture.bytes.size() < raw_picture_size(picture)) return QImage();
  return view_of(picture).copy();
}

PipeRead read_pipe(int fd, qsizetype size, QByteArray& bytes, int timeout_ms) {
  bytes.resize(size);
  qsizetype done = 0;
  QElapsedTimer clock;
  clock.start();
  while (done < size) {
    const qint64 left = timeout_ms - clock.elapsed();
    if (left <= 0) return PipeRead::TimedOut;
    pollfd readable{fd, POLLIN, 0};
    const int ready = ::poll(&readable, 1, int(left));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return PipeRead::Failed;
    }
    if (ready == 0) continue;  // the time left is checked above
    const ssize_t count = ::read(fd, bytes.data() + done, std::size_t(size - done));
    if (count < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return PipeRead::Failed;
    }
    if (count == 0) return PipeRead::Ended;  // the writer is gone before the picture was complete
    done += count;
  }
  return PipeRead::Complete;
}
