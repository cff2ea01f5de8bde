#include "settings/SettingsFile.h"

#include <algorithm>
#include <cstddef>

#include "files/SafeFile.h"
#include "forms/SysUtils.h"

namespace {

// Settings hold a few characters; more than this of a file is never read.
constexpr std::size_t kMostRead = 1 << 20;
// A line is read in pieces of this many characters at most.
constexpr std::size_t kPieceLength = 255;

}  // namespace

// Both writers write the small file in place, not with save_file, whose new file renamed over
// the name would change what they do. The text writer follows a link to a regular file, which
// a rename replaces. The number writer writes in place when its delete fails (in a folder that
// lets it change its files but not make new ones); and on Windows a folder in its place would
// hold it up for the waits for a held file, so a setting written at start-up would keep the
// window from coming up at once. Its delete removes a link of any kind first, so that it never
// writes through one.
bool write_setting_number(const std::string& name, int value) {
  DeleteFile(name);
  return write_regular_file(name, IntToStr(value));
}

bool write_setting_text(const std::string& name, const std::string& text) { return write_regular_file(name, text); }

std::optional<std::string> last_line_of(std::string_view bytes, bool whole_file) {
  // Pieces are cut from the start of a line, so counting may begin after any line break.
  std::size_t at = 0;
  if (!whole_file) {
    const std::size_t first_break = bytes.find('\n');
    if (first_break == std::string_view::npos || first_break + 1 == bytes.size()) return std::nullopt;
    at = first_break + 1;
  }
  std::size_t piece_start = at, piece_end = at;
  while (at < bytes.size()) {
    const auto limit = bytes.begin() + std::ptrdiff_t(std::min(at + kPieceLength, bytes.size()));
    const auto line_break = std::find(bytes.begin() + std::ptrdiff_t(at), limit, '\n');
    piece_start = at;
    piece_end = std::size_t((line_break == limit ? limit : line_break + 1) - bytes.begin());
    at = piece_end;
  }
  const std::string_view piece = bytes.substr(piece_start, piece_end - piece_start);
  return std::string(piece.substr(0, piece.find('\0')));
}

std::optional<std::string> read_last_line(const std::string& name) {
  const std::optional<FileTail> tail = read_regular_file_tail(name, kMostRead);
  if (!tail) return std::nullopt;
  return last_line_of(tail->bytes, tail->whole_file);
}

std::optional<std::string> read_last_character(const std::string& name) {
  const std::optional<FileTail> tail = read_regular_file_tail(name, 1);
  if (!tail) return std::nullopt;
  return tail->bytes;
}
