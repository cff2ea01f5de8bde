// A frame of mutter's screen cast as a buffer describes it: the stream's format and size as
// negotiated, the chunk's offset, size and stride, the block's size, and its bytes. A frame
// that is accepted as whole has every row inside the block, and copied onto a screen at any
// place it changes only the pixels it covers, making them opaque.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "platform/qt/mutter/StreamPixels.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  FrameBuffer buffer;
  buffer.video_format = input.number<std::uint32_t>();
  buffer.width = input.number<std::uint32_t>();
  buffer.height = input.number<std::uint32_t>();
  buffer.offset = input.number<std::uint32_t>();
  buffer.size = input.number<std::uint32_t>();
  buffer.stride = input.number<std::int32_t>();
  // Where the frame goes on a screen of 40 × 30.
  const int left = input.number<std::int8_t>(), top = input.number<std::int8_t>();
  // The block: the rest of the input, the size it says it has at most.
  const std::vector<std::uint8_t> block = input.rest();
  buffer.data = block.data();
  buffer.maxsize = std::uint32_t(block.size());

  const std::optional<FrameView> frame = frame_in_buffer(buffer);
  if (!frame) return 0;
  FUZZ_CHECK(frame->width > 0 && frame->height > 0 && frame->width <= kLargestFrameSide &&
             frame->height <= kLargestFrameSide);
  FUZZ_CHECK(frame->bytes >= block.data() && frame->bytes + frame->size <= block.data() + block.size());

  TBitmap screen(40, 30);
  const TBitmap before = screen;
  const bool whole = frame_is_whole(*frame);
  FUZZ_CHECK(copy_frame(*frame, screen, left, top) == whole);
  if (!whole) {
    FUZZ_CHECK(screen == before);
    return 0;
  }
  FUZZ_CHECK(std::size_t(frame->stride) * std::size_t(frame->height - 1) + std::size_t(frame->width) * 4 <= frame->size);
  for (int y = 0; y < screen.Height(); ++y)
    for (int x = 0; x < screen.Width(); ++x) {
      const bool covered = x >= left && x < left + frame->width && y >= top && y < top + frame->height;
      const std::uint32_t pixel = screen.ScanLine(y)[x];
      if (!covered) {
        FUZZ_CHECK(pixel == before.ScanLine(y)[x]);
        continue;
      }
      const std::uint8_t* bytes = frame->bytes + std::size_t(y - top) * std::size_t(frame->stride) + std::size_t(x - left) * 4;
      FUZZ_CHECK(pixel == opaque_word(frame->layout, bytes));
    }
  return 0;
}
