#include "platform/win32/DibSection.h"

BITMAPINFO top_down_dib(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

DibSection::DibSection(int width, int height) : width_(width), height_(height) {
  const BITMAPINFO info = top_down_dib(width, height);
  dc_ = CreateCompatibleDC(nullptr);
  bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
  if (bitmap_) previous_ = SelectObject(dc_, bitmap_);
}

DibSection::~DibSection() {
  if (previous_) SelectObject(dc_, previous_);
  if (bitmap_) DeleteObject(bitmap_);
  if (dc_) DeleteDC(dc_);
}

HBITMAP DibSection::release() {
  if (previous_) SelectObject(dc_, previous_);
  previous_ = nullptr;
  bits_ = nullptr;
  HBITMAP bitmap = bitmap_;
  bitmap_ = nullptr;
  return bitmap;
}
