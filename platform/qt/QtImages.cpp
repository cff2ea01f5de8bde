#include "platform/qt/QtImages.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

QImage to_qimage(const TIcon& icon) {
  QImage image(icon.Width(), icon.Height(), QImage::Format_ARGB32);
  for (int y = 0; y < icon.Height(); ++y) {
    auto* to = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    for (int x = 0; x < icon.Width(); ++x) to[x] = icon.Argb(x, y);
  }
  return image;
}

void copy_into(const QImage& image, TBitmap& bitmap) {
  // Every word of an RGB32 image is opaque (0xFFRRGGBB), as the program's words are.
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  if (bitmap.Width() != rgb.width() || bitmap.Height() != rgb.height()) {
    TBitmap resized(rgb.width(), rgb.height());
    resized.Transparent = bitmap.Transparent;
    bitmap = std::move(resized);
  }
  bitmap.BitsPerPixel = 32;
  const std::size_t row_bytes = std::size_t(rgb.width()) * 4;
  for (int y = 0; y < rgb.height(); ++y) std::memcpy(bitmap.ScanLine(y), rgb.constScanLine(y), row_bytes);
}

void copy_into(const TBitmap& bitmap, QImage& image) {
  const std::size_t row_bytes = std::size_t(bitmap.Width()) * 4;
  for (int y = 0; y < bitmap.Height(); ++y) std::memcpy(image.scanLine(y), bitmap.ScanLine(y), row_bytes);
}

TIcon to_icon(const QImage& image) {
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  TIcon icon(argb.width(), argb.height());
  for (int y = 0; y < argb.height(); ++y) {
    const auto* from = reinterpret_cast<const std::uint32_t*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x) icon.SetArgb(x, y, from[x]);
  }
  return icon;
}

namespace {

struct FreeWords {
  void operator()(std::uint32_t* words) const { std::free(words); }
};
using Buffer = std::unique_ptr<std::uint32_t[], FreeWords>;

// A whole-screen buffer in huge pages where the system offers them: its first filling then
// takes a handful of page faults instead of thousands, and on a virtual machine each fault
// can cost tens of microseconds. Its pixels are not set.
Buffer allocate_words(std::size_t words) {
  constexpr std::size_t kHugePage = std::size_t(2) << 20;
  const std::size_t bytes = (words * 4 + kHugePage - 1) / kHugePage * kHugePage;
  auto* memory = static_cast<std::uint32_t*>(std::aligned_alloc(kHugePage, bytes));
  if (!memory) throw std::bad_alloc();
  madvise(memory, bytes, MADV_HUGEPAGE);  // only advice: without huge pages it works the same
  return Buffer(memory);
}

// The screen picture and the composited picture of a capture: with two buffers kept, capture
// after capture runs on the same memory.
constexpr std::size_t kKeptBuffers = 2;

}  // namespace

struct PicturePool::Shelf {
  std::mutex mutex;
  std::size_t words = 0;  // the size of the kept buffers: the latest size asked for
  std::vector<Buffer> idle;

  void put_back(Buffer buffer, std::size_t buffer_words) {
    std::lock_guard lock(mutex);
    // A buffer of an older screen size is let go.
    if (buffer_words == words && idle.size() < kKeptBuffers) idle.push_back(std::move(buffer));
  }
};

// What a picture handed out carries to its cleanup: its buffer and the way back.
struct PicturePool::Lease {
  std::shared_ptr<Shelf> shelf;
  Buffer buffer;
  std::size_t words = 0;
};

void PicturePool::give_back(void* info) {
  std::unique_ptr<Lease> lease(static_cast<Lease*>(info));
  lease->shelf->put_back(std::move(lease->buffer), lease->words);
}

PicturePool::PicturePool() : shelf_(std::make_shared<Shelf>()) {}

PicturePool::~PicturePool() = default;

QImage PicturePool::take(int width, int height) {
  if (width <= 0 || height <= 0) return QImage();
  auto lease = std::make_unique<Lease>();
  lease->shelf = shelf_;
  lease->words = std::size_t(width) * std::size_t(height);
  {
    std::lock_guard lock(shelf_->mutex);
    if (shelf_->words != lease->words) {
      shelf_->idle.clear();
      shelf_->words = lease->words;
    }
    if (!shelf_->idle.empty()) {
      lease->buffer = std::move(shelf_->idle.back());
      shelf_->idle.pop_back();
    }
  }
  if (!lease->buffer) {
    try {
      lease->buffer = allocate_words(lease->words);
    } catch (const std::bad_alloc&) {
      return QImage();
    }
  }
  QImage image(reinterpret_cast<uchar*>(lease->buffer.get()), width, height, qsizetype(width) * 4,
               QImage::Format_RGB32, &give_back, lease.get());
  if (image.isNull()) return QImage();  // Qt took nothing: the lease frees the buffer
  lease.release();                       // Qt calls give_back once the last copy is gone
  return image;
}

void PicturePool::prepare(int width, int height) {
  QImage grab = take(width, height), composite = take(width, height);
  grab.fill(0u);  // a null picture (no memory) stays as it is
  composite.fill(0u);
}  // both go back to the shelf here

int PicturePool::idle_buffers() const {
  std::lock_guard lock(shelf_->mutex);
  return int(shelf_->idle.size());
}
