// RawPicture: a picture as KWin's ScreenShot2 interface hands it over, its description in the
// reply (type, width, height, stride, QImage format number) and its bytes through a pipe, and
// how the program reads it: the pipe with a deadline, the bytes into the program's pictures.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QVariantMap>

#include "graphics/Bitmap.h"

struct RawPicture {
  int width = 0, height = 0;
  int stride = 0;  // bytes from one row to the next
  QImage::Format format = QImage::Format_Invalid;
  QByteArray bytes;  // height rows of `stride` bytes
};

// Reads the description of a reply. False when it is not a raw picture the program can read:
// another type, an empty size, an unknown format, a stride too short for a row. `picture`'s
// bytes are left alone.
bool describe_raw_picture(const QVariantMap& reply, RawPicture& picture);

// How many bytes the pipe must deliver for the described picture.
qsizetype raw_picture_size(const RawPicture& picture);

// Copies a complete raw picture into `screen` as opaque 32-bit words like
// QImage::Format_RGB32; the bitmap's storage is reused when its size is unchanged, and nothing
// but its size, depth and pixels changes. False, with `screen` untouched, when the bytes are
// fewer than the description needs.
bool copy_raw_picture(const RawPicture& picture, TBitmap& screen);

// The same picture as a QImage that owns its pixels; a null image when the bytes are short.
QImage raw_picture_image(const RawPicture& picture);

// How a read of a pipe ended.
enum class PipeRead {
  Complete,  // every byte asked for
  Ended,     // the writer closed its end before
  TimedOut,  // the writer kept its end open and time ran out
  Failed,    // the pipe itself failed
};

// Reads exactly `size` bytes from a pipe into `bytes`, waiting at most `timeout_ms` in all.
PipeRead read_pipe(int fd, qsizetype size, QByteArray& bytes, int timeout_ms);
