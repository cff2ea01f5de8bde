// Conversions between the program's pictures and Qt's. A TBitmap row is laid out like a row
// of QImage::Format_RGB32, so pictures move between the two with one copy per row.
#pragma once

#include <QColor>
#include <QImage>

#include <cstdint>
#include <memory>

#include "graphics/Bitmap.h"

// An icon with its straight alpha.
QImage to_qimage(const TIcon& icon);

// Copies `image`, of Format_RGB32, into `bitmap`, which takes its size and pixels at a depth
// of 32 bits; the bitmap's storage is reused when the size is unchanged. Its Transparent flag
// stays as it was.
void copy_into(const QImage& image, TBitmap& bitmap);
// Copies `bitmap` into `image`, of Format_RGB32 and the same size.
void copy_into(const TBitmap& bitmap, QImage& image);

// Any QImage as an icon with straight alpha.
TIcon to_icon(const QImage& image);

// Whole-screen pictures handed to Qt (the clipboard) live in buffers of this pool. When Qt
// lets go of a picture (the last copy of the QImage is gone), its buffer comes back here and
// the next picture of the same size reuses it: capture after capture, no fresh memory is
// touched. A buffer is never handed out while a copy of its picture still lives, so what the
// clipboard serves stays as it was stored. Safe to use from any thread.
class PicturePool {
 public:
  PicturePool();
  ~PicturePool();
  PicturePool(const PicturePool&) = delete;
  PicturePool& operator=(const PicturePool&) = delete;

  // An RGB32 picture of this size whose pixels are left from an earlier picture or not set
  // at all: the caller fills every one. A null image when the size is empty or there is no
  // memory for it.
  QImage take(int width, int height);

  // Puts two buffers of this size on the shelf with every page touched, the grab's picture
  // and the composite's, which a capture holds at once: the first capture then finds its
  // memory ready instead of paying for fresh pages.
  void prepare(int width, int height);

  // Buffers waiting to be reused.
  int idle_buffers() const;

 private:
  struct Shelf;
  struct Lease;
  // QImage's cleanup function: brings a picture's buffer back to its shelf.
  static void give_back(void* lease);

  // Shared with every picture handed out, so that a picture that outlives the pool (the
  // clipboard is torn down after the desktop) still has somewhere to go back to.
  std::shared_ptr<Shelf> shelf_;
};

inline QColor to_qcolor(TColor color) {
  const TColor rgb = ColorToRGB(color);
  return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}
inline TColor to_tcolor(const QColor& color) { return RGB(color.red(), color.green(), color.blue()); }
