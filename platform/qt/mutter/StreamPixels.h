// The pixels of a screen-cast stream as the program uses them: a frame's rows into the screen
// picture, and the cursor that the stream describes beside the frame (its position, hotspot and
// picture). Plain functions on memory, so that every format and every odd stride can be tried
// without a compositor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "graphics/Bitmap.h"
#include "system/Desktop.h"

// The order of a pixel's four bytes in memory, as PipeWire's video formats name it (x: unused).
enum class PixelLayout { BGRx, BGRA, RGBx, RGBA, xRGB, ARGB, xBGR, ABGR };

// The layout of one of PipeWire's video formats (enum spa_video_format); none for the formats
// that are not 32 bits a pixel in one plane.
std::optional<PixelLayout> pixel_layout_of(std::uint32_t video_format);

// One frame as it lies in a buffer: `size` bytes from `bytes`, rows `stride` bytes apart.
struct FrameView {
  PixelLayout layout = PixelLayout::BGRx;
  int width = 0, height = 0;
  int stride = 0;
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
};

// The largest frame the program asks a stream for, pixels a side.
constexpr int kLargestFrameSide = 16384;

// What a buffer says of its frame: the stream's format and size as negotiated, and the buffer's
// first block of memory with its chunk (PipeWire's spa_data and spa_chunk).
struct FrameBuffer {
  std::uint32_t video_format = 0;       // enum spa_video_format
  std::uint32_t width = 0, height = 0;  // the stream's size
  const std::uint8_t* data = nullptr;   // the block, mapped
  std::uint32_t maxsize = 0;            // the block's size
  std::uint32_t offset = 0;             // the chunk: where the frame begins in the block,
  std::uint32_t size = 0;               // how many bytes it has,
  std::int32_t stride = 0;              // and the bytes from row to row (0 or less: width × 4)
};

// The frame a buffer holds; none for a format or a size the program does not read, or a chunk
// without bytes. Whether its rows are all there is frame_is_whole's to tell.
std::optional<FrameView> frame_in_buffer(const FrameBuffer& buffer);

// Whether the frame's rows lie wholly inside its bytes (a stride shorter than a row, or bytes
// that end early, make a frame that must not be read).
bool frame_is_whole(const FrameView& frame);

// The pixel at `pixel` as an opaque word 0xFFRRGGBB.
std::uint32_t opaque_word(PixelLayout layout, const std::uint8_t* pixel);

// Copies the frame into `screen` with its top-left corner at (left, top), the part outside the
// screen left out, as opaque words. False (and nothing copied) when the frame is not whole.
bool copy_frame(const FrameView& frame, TBitmap& screen, int left, int top);

// What the stream says about the cursor with one buffer.
struct StreamCursor {
  // The pointer's position in the stream's pixels (the hotspot's place on the screen).
  TPoint position;
  // Where in the picture the hotspot lies.
  TPoint hotspot;
  // The cursor's picture (straight alpha) when this buffer carries one: the stream sends it only
  // when it changes. An empty icon: the cursor is invisible.
  std::optional<TIcon> picture;
};

// The cursor described by a cursor metadata block (struct spa_meta_cursor and what follows it,
// `size` bytes). None when the block says nothing valid: the pointer is off this stream's
// monitor or hidden, or the block is cut short. The stream's pictures are premultiplied.
std::optional<StreamCursor> read_cursor_metadata(const void* block, std::size_t size);
