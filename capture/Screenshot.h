// One capture as a value: built by the capture sequence and handed to the steps that draw the
// pointer into it, save its files and put it on the clipboard.
#pragma once

#include "graphics/Bitmap.h"

enum class CaptureKind {
  Original,   // the real cursor
  Alternate,  // the picture the user chose
};

struct Screenshot {
  CaptureKind kind;
  // The whole screen in physical pixels; the pointer is drawn into it in place.
  TBitmap picture;
  // Where the pointer lies in the picture, in its pixels.
  TPoint pointer;
};
