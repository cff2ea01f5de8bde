#include "capture/OriginalCursor.h"

#include <optional>

#include "window/Unit1.h"

namespace {

// The cursor is drawn onto a black area of this size and cut to Image17's 48 × 48.
constexpr int kGrabWidth = 50;
constexpr int kGrabHeight = 100;
constexpr int kCapturedSize = 48;

}  // namespace

void draw_original_cursor(TBitmap& screenshot, TPoint at) {
  TBitmap grab(kGrabWidth, kGrabHeight);
  if (const std::optional<TIcon> cursor = Application->desktop().current_cursor())
    grab.Canvas().Draw(0, 0, *cursor);

  const TRect captured{0, 0, kCapturedSize, kCapturedSize};
  Form1->Image17->Canvas().CopyRect(captured, grab, captured);
  // Image17 is transparent with black as its key colour: the cursor's black outline and the
  // black around it are left out.
  Form1->Image17->Picture.DrawOn(screenshot.Canvas(), at.x, at.y);
}
