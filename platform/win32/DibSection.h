// 32-bit top-down DIBs: the layout in which a TBitmap's rows and a ready picture's words lie,
// so that pictures move between GDI and the program with one copy; and the screen's device
// context that GDI reads them through.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32/WindowsApi.h"

// The header of a 32-bit, uncompressed, top-down DIB of this size.
BITMAPINFO top_down_dib(int width, int height);

// A 32-bit top-down DIB section selected into a memory DC, both released together.
class DibSection {
 public:
  DibSection(int width, int height);
  ~DibSection();
  DibSection(const DibSection&) = delete;
  DibSection& operator=(const DibSection&) = delete;

  bool valid() const { return previous_ != nullptr && bits_ != nullptr; }
  HDC dc() const { return dc_; }
  // Row after row, top-down; the bytes are blue, green, red, alpha.
  std::uint32_t* words() const { return static_cast<std::uint32_t*>(bits_); }
  std::size_t count() const { return std::size_t(width_) * std::size_t(height_); }
  // Gives the picture away (to the clipboard, which frees it): it leaves the DC, and this
  // object no longer frees it.
  HBITMAP release();

 private:
  int width_, height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  void* bits_ = nullptr;
};

// The screen device context for the time of one read.
class ScreenDc {
 public:
  ScreenDc() : dc_(GetDC(nullptr)) {}
  ~ScreenDc() {
    if (dc_) ReleaseDC(nullptr, dc_);
  }
  ScreenDc(const ScreenDc&) = delete;
  ScreenDc& operator=(const ScreenDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
};
