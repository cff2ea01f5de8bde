// The cursor metadata of a screen-cast buffer (struct spa_meta_cursor, the bitmap's header and
// its pixels): any bytes of the size the block says. A cursor read from it has the hotspot and
// position the block says, and a picture, when it carries one, of the size its header says and
// never larger than the program allows.
#include <spa/buffer/meta.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzCheck.h"
#include "platform/qt/mutter/StreamPixels.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The block as PipeWire maps it: aligned, as its own memory.
  std::vector<std::uint64_t> block((size + 7) / 8);
  if (size) std::memcpy(block.data(), data, size);
  const std::optional<StreamCursor> cursor = read_cursor_metadata(block.data(), size);
  if (!cursor) return 0;
  FUZZ_CHECK(size >= sizeof(spa_meta_cursor));
  spa_meta_cursor meta;
  std::memcpy(&meta, data, sizeof meta);
  FUZZ_CHECK(meta.id != 0);
  FUZZ_CHECK(cursor->position.x == meta.position.x && cursor->position.y == meta.position.y);
  FUZZ_CHECK(cursor->hotspot.x == meta.hotspot.x && cursor->hotspot.y == meta.hotspot.y);
  if (!cursor->picture || cursor->picture->Width() == 0) return 0;
  FUZZ_CHECK(meta.bitmap_offset >= sizeof meta && std::size_t(meta.bitmap_offset) + sizeof(spa_meta_bitmap) <= size);
  spa_meta_bitmap bitmap;
  std::memcpy(&bitmap, data + meta.bitmap_offset, sizeof bitmap);
  FUZZ_CHECK(std::uint32_t(cursor->picture->Width()) == bitmap.size.width &&
             std::uint32_t(cursor->picture->Height()) == bitmap.size.height);
  FUZZ_CHECK(bitmap.size.width <= 1024 && bitmap.size.height <= 1024);
  return 0;
}
