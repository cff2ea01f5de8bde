// QtClipboard: the program's pictures on the X11 clipboard through QClipboard. Its pictures
// live in buffers of a pool that they return to when the clipboard lets them go: capture after
// capture touches no fresh memory.
#pragma once

#include "graphics/Bitmap.h"
#include "platform/qt/QtImages.h"
#include "system/Desktop.h"

class QtClipboard {
 public:
  bool picture(TBitmap& picture);
  // A transient picture carries KDE's mark for what clipboard managers keep out of their history
  // (ClipboardManagerHint.h).
  bool set_picture(const TBitmap& picture, ClipboardPicture kind);
  // Puts the two pictures of a capture (the screen, the composite) on the shelf at this size.
  void prepare(int width, int height) { pictures_.prepare(width, height); }

 private:
  PicturePool pictures_;
};
