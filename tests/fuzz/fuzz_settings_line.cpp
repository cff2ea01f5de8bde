// A settings file of the working folder as anything may have left it: any bytes, the whole
// file or only its end. The last line reads as the C library's fgets into 256 bytes reads it
// (the last piece wins, cut at a zero byte); of a file's end, counted from its first line break.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "settings/SettingsFile.h"

namespace {

// The last piece fgets reads from these bytes, as a C string.
std::string last_line_through_fgets(std::string_view bytes) {
  if (bytes.empty()) return {};
  std::string copy(bytes);
  std::FILE* file = fmemopen(copy.data(), copy.size(), "r");
  FUZZ_CHECK(file != nullptr);
  std::string last;
  char piece[256];
  while (std::fgets(piece, sizeof piece, file)) last = piece;
  std::fclose(file);
  return last;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool whole_file = data[0] & 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::optional<std::string> last = last_line_of(bytes, whole_file);
  if (whole_file) {
    FUZZ_CHECK(last == last_line_through_fgets(bytes));
    return 0;
  }
  // Of a file's end, the lines from its first line break on are whole.
  const std::size_t first_break = bytes.find('\n');
  if (first_break == std::string_view::npos || first_break + 1 == bytes.size()) {
    FUZZ_CHECK(!last);
    return 0;
  }
  FUZZ_CHECK(last == last_line_through_fgets(bytes.substr(first_break + 1)));
  return 0;
}
