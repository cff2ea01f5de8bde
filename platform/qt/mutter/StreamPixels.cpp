#include "platform/qt/mutter/StreamPixels.h"

#include <spa/buffer/meta.h>
#include <spa/param/video/raw.h>

#include <algorithm>
#include <cstring>

std::optional<PixelLayout> pixel_layout_of(std::uint32_t video_format) {
  switch (video_format) {
    case SPA_VIDEO_FORMAT_BGRx: return PixelLayout::BGRx;
    case SPA_VIDEO_FORMAT_BGRA: return PixelLayout::BGRA;
    case SPA_VIDEO_FORMAT_RGBx: return PixelLayout::RGBx;
    case SPA_VIDEO_FORMAT_RGBA: return PixelLayout::RGBA;
    case SPA_VIDEO_FORMAT_xRGB: return PixelLayout::xRGB;
    case SPA_VIDEO_FORMAT_ARGB: return PixelLayout::ARGB;
    case SPA_VIDEO_FORMAT_xBGR: return PixelLayout::xBGR;
    case SPA_VIDEO_FORMAT_ABGR: return PixelLayout::ABGR;
    default: return std::nullopt;
  }
}

std::optional<FrameView> frame_in_buffer(const FrameBuffer& buffer) {
  const std::optional<PixelLayout> layout = pixel_layout_of(buffer.video_format);
  if (!layout || !buffer.data || buffer.size == 0) return std::nullopt;
  // The size negotiated lies within what the program asked for; a producer that says otherwise
  // sends no frame the program reads.
  if (buffer.width == 0 || buffer.height == 0 || buffer.width > kLargestFrameSide || buffer.height > kLargestFrameSide)
    return std::nullopt;
  // A producer may count the offset beyond the block's end; it wraps, as PipeWire's ring does.
  const std::uint32_t offset = buffer.offset % std::max<std::uint32_t>(buffer.maxsize, 1);
  FrameView view;
  view.layout = *layout;
  view.width = int(buffer.width);
  view.height = int(buffer.height);
  view.stride = buffer.stride > 0 ? buffer.stride : view.width * 4;
  view.bytes = buffer.data + offset;
  view.size = std::min<std::size_t>(buffer.size, buffer.maxsize - offset);
  return view;
}

bool frame_is_whole(const FrameView& frame) {
  if (frame.width <= 0 || frame.height <= 0 || !frame.bytes) return false;
  const std::size_t row = std::size_t(frame.width) * 4;
  if (frame.stride < 0 || std::size_t(frame.stride) < row) return false;
  return frame.size >= std::size_t(frame.stride) * std::size_t(frame.height - 1) + row;
}

namespace {

struct ByteOrder {
  int red, green, blue, alpha;  // the byte of each channel; alpha -1 where there is none
};

ByteOrder byte_order(PixelLayout layout) {
  switch (layout) {
    case PixelLayout::BGRx: return {2, 1, 0, -1};
    case PixelLayout::BGRA: return {2, 1, 0, 3};
    case PixelLayout::RGBx: return {0, 1, 2, -1};
    case PixelLayout::RGBA: return {0, 1, 2, 3};
    case PixelLayout::xRGB: return {1, 2, 3, -1};
    case PixelLayout::ARGB: return {1, 2, 3, 0};
    case PixelLayout::xBGR: return {3, 2, 1, -1};
    case PixelLayout::ABGR: return {3, 2, 1, 0};
  }
  return {2, 1, 0, -1};
}

std::uint32_t word(std::uint32_t alpha, std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  return alpha << 24 | red << 16 | green << 8 | blue;
}

}  // namespace

std::uint32_t opaque_word(PixelLayout layout, const std::uint8_t* pixel) {
  const ByteOrder order = byte_order(layout);
  return word(0xFF, pixel[order.red], pixel[order.green], pixel[order.blue]);
}

bool copy_frame(const FrameView& frame, TBitmap& screen, int left, int top) {
  if (!frame_is_whole(frame)) return false;
  const int first_x = std::max(0, -left), first_y = std::max(0, -top);
  const int end_x = std::min(frame.width, screen.Width() - left);
  const int end_y = std::min(frame.height, screen.Height() - top);
  // BGRx and BGRA are the screen's own words on a little-endian machine: one copy a row.
  const bool same_words = frame.layout == PixelLayout::BGRx || frame.layout == PixelLayout::BGRA;
  for (int y = first_y; y < end_y; ++y) {
    const std::uint8_t* row = frame.bytes + std::size_t(y) * std::size_t(frame.stride);
    std::uint32_t* target = screen.ScanLine(top + y) + left;
    if (same_words && end_x > first_x) {
      std::memcpy(target + first_x, row + std::size_t(first_x) * 4, std::size_t(end_x - first_x) * 4);
      for (int x = first_x; x < end_x; ++x) target[x] |= 0xFF000000u;
    } else {
      for (int x = first_x; x < end_x; ++x) target[x] = opaque_word(frame.layout, row + std::size_t(x) * 4);
    }
  }
  return true;
}

namespace {

// A premultiplied channel made straight again, rounded.
std::uint32_t unpremultiply(std::uint32_t channel, std::uint32_t alpha) {
  if (alpha == 0) return 0;
  return std::min<std::uint32_t>(255, (channel * 255 + alpha / 2) / alpha);
}

std::optional<TIcon> read_cursor_bitmap(const std::uint8_t* block, std::size_t size, std::uint32_t bitmap_offset) {
  if (bitmap_offset < sizeof(spa_meta_cursor) || bitmap_offset > size ||
      size - bitmap_offset < sizeof(spa_meta_bitmap))
    return std::nullopt;
  spa_meta_bitmap bitmap;
  std::memcpy(&bitmap, block + bitmap_offset, sizeof bitmap);
  // Format 0: no new picture in this buffer.
  if (bitmap.format == SPA_VIDEO_FORMAT_UNKNOWN) return std::nullopt;
  // Offset 0 or an empty size: the cursor is invisible.
  if (bitmap.offset == 0 || bitmap.size.width == 0 || bitmap.size.height == 0) return TIcon();
  const std::optional<PixelLayout> layout = pixel_layout_of(bitmap.format);
  if (!layout) return std::nullopt;
  const std::size_t pixels_at = std::size_t(bitmap_offset) + bitmap.offset;
  if (bitmap.size.width > 1024 || bitmap.size.height > 1024 || pixels_at > size) return std::nullopt;
  FrameView view{*layout, int(bitmap.size.width), int(bitmap.size.height), bitmap.stride, block + pixels_at,
                 size - pixels_at};
  if (!frame_is_whole(view)) return std::nullopt;
  const ByteOrder order = byte_order(*layout);
  TIcon icon(view.width, view.height);
  for (int y = 0; y < view.height; ++y)
    for (int x = 0; x < view.width; ++x) {
      const std::uint8_t* pixel = view.bytes + std::size_t(y) * std::size_t(view.stride) + std::size_t(x) * 4;
      const std::uint32_t alpha = order.alpha < 0 ? 0xFF : pixel[order.alpha];
      icon.SetArgb(x, y,
                   word(alpha, unpremultiply(pixel[order.red], alpha), unpremultiply(pixel[order.green], alpha),
                        unpremultiply(pixel[order.blue], alpha)));
    }
  return icon;
}

}  // namespace

std::optional<StreamCursor> read_cursor_metadata(const void* block, std::size_t size) {
  if (!block || size < sizeof(spa_meta_cursor)) return std::nullopt;
  const auto* bytes = static_cast<const std::uint8_t*>(block);
  spa_meta_cursor cursor;
  std::memcpy(&cursor, bytes, sizeof cursor);
  if (!spa_meta_cursor_is_valid(&cursor)) return std::nullopt;
  StreamCursor result;
  result.position = {cursor.position.x, cursor.position.y};
  result.hotspot = {cursor.hotspot.x, cursor.hotspot.y};
  if (cursor.bitmap_offset != 0) result.picture = read_cursor_bitmap(bytes, size, cursor.bitmap_offset);
  return result;
}
