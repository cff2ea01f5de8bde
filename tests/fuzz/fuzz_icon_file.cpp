// An .ico file the user picks: any bytes. Its directory lists as many pictures as its header
// says, each 1 .. 256 pixels a side and lying wholly inside the file, or nothing at all; the
// picture loaded is one with the most pixels.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzCheck.h"
#include "graphics/IconFile.h"
#include "graphics/LittleEndian.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  const std::vector<IconFileEntry> entries = icon_file_directory(bytes);
  const int largest = largest_icon_entry(entries);
  if (entries.empty()) {
    FUZZ_CHECK(largest == -1);
    return 0;
  }
  FUZZ_CHECK(size >= 6 && get16(data) == 0 && get16(data + 2) == 1 && entries.size() == get16(data + 4));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const IconFileEntry& entry = entries[i];
    FUZZ_CHECK(entry.width >= 1 && entry.width <= 256 && entry.height >= 1 && entry.height <= 256);
    const std::uint8_t* at = data + 6 + 16 * i;
    FUZZ_CHECK(std::uint64_t(get32(at + 12)) + get32(at + 8) <= size);
  }
  FUZZ_CHECK(largest >= 0 && std::size_t(largest) < entries.size());
  const IconFileEntry& chosen = entries[std::size_t(largest)];
  for (const IconFileEntry& entry : entries) FUZZ_CHECK(entry.width * entry.height <= chosen.width * chosen.height);
  return 0;
}
