// The real cursor's picture where the desktop gives no cursor image of its own: two pictures of
// the same small area around the pointer, one with the cursor drawn in and one without. The
// pixels that differ are the cursor's.
#pragma once

#include <QImage>

#include <optional>

#include "graphics/Bitmap.h"

constexpr int kLargestCursorPicture = 48;

// The cursor as an icon (straight alpha, 0xAARRGGBB): opaque where the two pictures differ,
// with the colour of the picture with the cursor, transparent elsewhere. Its top-left corner is
// the top-left corner of the box around the differing pixels, and it is cut to at most
// `largest` × `largest` pixels from there. None when the pictures differ in size or not at all
// (no cursor shown).
std::optional<TIcon> cursor_from_difference(const QImage& with_cursor, const QImage& without_cursor,
                                            int largest = kLargestCursorPicture);
