#include "platform/qt/trigger/KwinrcAltEntry.h"

#include <vector>

namespace kwinrc {
namespace {

// One line of the file: its content and the line end that follows it ("\n", "\r\n", or none on
// a last line without one).
struct Line {
  std::string_view content;
  std::string_view end;
};

enum class Kind {
  Blank,
  Comment,
  OurHeader,
  OurLockedHeader,
  FileLock,
  OtherHeader,
  // A line KConfig reads in a way nobody can rely on: a group header without its ']' (KConfig
  // skips it and files the lines after it under the group before), or an escape it refuses in a
  // group name or in a key of our group.
  Unreadable,
  OurEntry,
  AltEntry,
  OtherEntry
};

std::vector<Line> split_lines(std::string_view text) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t newline = text.find('\n', start);
    if (newline == std::string_view::npos) {
      lines.push_back({text.substr(start), {}});
      break;
    }
    std::size_t content_end = newline;
    if (content_end > start && text[content_end - 1] == '\r') --content_end;
    lines.push_back({text.substr(start, content_end - start), text.substr(content_end, newline + 1 - content_end)});
    start = newline + 1;
  }
  return lines;
}

// KConfig trims blanks (and so a carriage return) around lines, keys and values.
std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// KConfig's escapes in group names and keys: \s \t \n \r \\ and \xNN ("\;" and "\," stay as
// they are). None for an escape KConfig refuses: it then leaves the name half decoded.
std::optional<std::string> unescaped(std::string_view text) {
  if (text.find('\\') == std::string_view::npos) return std::string(text);
  text = trimmed(text);
  const auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      result += text[i];
      continue;
    }
    if (++i == text.size()) {
      result += '\\';
      break;
    }
    switch (text[i]) {
      case 's': result += ' '; break;
      case 't': result += '\t'; break;
      case 'n': result += '\n'; break;
      case 'r': result += '\r'; break;
      case '\\': result += '\\'; break;
      case ';':
      case ',':
        result += '\\';
        result += text[i];
        break;
      case 'x':
        if (i + 2 < text.size()) {
          const int high = hex(text[i + 1]), low = hex(text[i + 2]);
          result += high < 0 || low < 0 ? 'x' : char(high * 16 + low);
          i += 2;
        } else {
          result += 'x';
          i = text.size();
        }
        break;
      default:
        return std::nullopt;
    }
  }
  return result;
}

// A group header as KConfig reads it: "[A][B]" is group B inside A; empty parts before the
// first name count for nothing ("[][A]" is A); a last part "[$i]" locks the group, or the whole
// file when no name comes before it; whatever follows a ']' that no '[' follows is ignored.
// None for a header KConfig cannot read.
struct Header {
  std::vector<std::string> names;
  bool locked = false;
};
std::optional<Header> header_of(std::string_view line) {
  Header header;
  std::size_t open = 0;
  do {
    const std::size_t close = line.find(']', open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view part = line.substr(open + 1, close - open - 1);
    if (part == "$i" && close + 1 == line.size()) {
      header.locked = true;
    } else {
      std::optional<std::string> name = unescaped(part);
      if (!name) return std::nullopt;
      if (!name->empty() || !header.names.empty()) header.names.push_back(std::move(*name));
    }
    open = close + 1;
  } while (open < line.size() && line[open] == '[');
  return header;
}

// What a line is for KConfig, and for us. `in_our_group` tells whether it follows our group's
// header.
Kind classify(std::string_view content, bool in_our_group) {
  const std::string_view line = trimmed(content);
  if (line.empty()) return Kind::Blank;
  if (line.front() == '#') return Kind::Comment;
  if (line.front() == '[') {
    const std::optional<Header> header = header_of(line);
    if (!header) return Kind::Unreadable;
    // "[$i]" anywhere makes the file immutable from there on, and KConfig then writes none of it.
    if (header->names.empty()) return header->locked ? Kind::FileLock : Kind::OtherHeader;
    // A nested group "[ModifierOnlyShortcuts][Name]" is another group.
    if (header->names.size() == 1 && header->names.front() == kGroupHeader.substr(1, kGroupHeader.size() - 2))
      return header->locked ? Kind::OurLockedHeader : Kind::OurHeader;
    return Kind::OtherHeader;
  }
  if (!in_our_group) return Kind::OtherEntry;
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return Kind::OtherEntry;  // KConfig skips it; we keep it
  const std::string_view key = trimmed(line.substr(0, equals));
  const std::string_view value = trimmed(line.substr(equals + 1));
  // "Alt[$i]", "Alt[ja]": options or a language of the same key; not ours. "Al\x74" is Alt too.
  const std::optional<std::string> base_key = unescaped(key.substr(0, key.find('[')));
  if (!base_key) return Kind::Unreadable;
  if (*base_key != "Alt") return Kind::OtherEntry;
  return key == "Alt" && value == kOurAltValue ? Kind::OurEntry : Kind::AltEntry;
}

struct ClassifiedLine {
  Line line;
  Kind kind;
};

std::vector<ClassifiedLine> classify_lines(std::string_view text) {
  std::vector<ClassifiedLine> result;
  bool in_our_group = false;
  for (const Line& line : split_lines(text)) {
    const Kind kind = classify(line.content, in_our_group);
    if (kind == Kind::OurHeader || kind == Kind::OurLockedHeader) in_our_group = true;
    if (kind == Kind::OtherHeader || kind == Kind::FileLock) in_our_group = false;
    result.push_back({line, kind});
  }
  return result;
}

// The line end the file uses: the first one it has; LF for a file without one.
std::string_view line_end_of(const std::vector<ClassifiedLine>& lines) {
  for (const ClassifiedLine& line : lines)
    if (!line.line.end.empty()) return line.line.end;
  return "\n";
}

std::string join(const std::vector<ClassifiedLine>& lines) {
  std::string text;
  for (const ClassifiedLine& line : lines) {
    text += line.line.content;
    text += line.line.end;
  }
  return text;
}

bool is_header(Kind kind) {
  return kind == Kind::OurHeader || kind == Kind::OurLockedHeader || kind == Kind::OtherHeader || kind == Kind::FileLock;
}

// Whether every group [ModifierOnlyShortcuts] holds nothing but blank lines and our entries.
bool groups_hold_only_ours(const std::vector<ClassifiedLine>& lines) {
  bool in_our_group = false;
  for (const ClassifiedLine& line : lines) {
    if (is_header(line.kind)) {
      in_our_group = line.kind == Kind::OurHeader;
      continue;
    }
    if (in_our_group && line.kind != Kind::Blank && line.kind != Kind::OurEntry) return false;
  }
  return true;
}

}  // namespace

AltEntry inspect_alt_entry(std::string_view text) {
  // The whole file counts: a lock anywhere is told before an Alt of the user's, since the user
  // could not change the file anyway.
  bool locked = false, users = false, ours = false;
  for (const ClassifiedLine& line : classify_lines(text)) {
    switch (line.kind) {
      case Kind::Unreadable:
        return AltEntry::Unreadable;
      case Kind::FileLock:
      case Kind::OurLockedHeader:
        locked = true;
        break;
      case Kind::AltEntry:
        users = true;
        break;
      case Kind::OurEntry:
        ours = true;
        break;
      default:
        break;
    }
  }
  if (locked) return AltEntry::Locked;
  if (users) return AltEntry::Users;
  return ours ? AltEntry::Ours : AltEntry::Absent;
}

std::size_t unreadable_line(std::string_view text) {
  const std::vector<ClassifiedLine> lines = classify_lines(text);
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].kind == Kind::Unreadable) return i + 1;
  return 0;
}

std::optional<WithOurEntry> with_our_alt_entry(std::string_view text) {
  const AltEntry state = inspect_alt_entry(text);
  if (state != AltEntry::Absent && state != AltEntry::Ours) return std::nullopt;
  std::vector<ClassifiedLine> lines = classify_lines(text);
  const bool group_is_ours = groups_hold_only_ours(lines);
  if (state == AltEntry::Ours) return WithOurEntry{std::string(text), group_is_ours};

  const std::string_view end = line_end_of(lines);
  // Our entry, as KWin reads it.
  std::string entry = "Alt=";
  entry += kOurAltValue;

  // The first group [ModifierOnlyShortcuts]: our entry goes after its last line that is not blank.
  std::size_t header = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].kind == Kind::OurHeader) {
      header = i;
      break;
    }

  std::string result;
  if (header == lines.size()) {
    // No such group: a new one at the end, after a blank line.
    result = std::string(text);
    if (!lines.empty()) {
      if (lines.back().line.end.empty()) result += end;
      result += end;
    }
    result += kGroupHeader;
    result += end;
    result += entry;
    // A file whose last line had no line end keeps it that way.
    if (lines.empty() || !lines.back().line.end.empty()) result += end;
    return WithOurEntry{result, true};
  }

  std::size_t last = header;
  for (std::size_t i = header + 1; i < lines.size() && !is_header(lines[i].kind); ++i)
    if (lines[i].kind != Kind::Blank) last = i;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    result += lines[i].line.content;
    if (i == last) {
      // The line before ours takes a line end if it was the last line without one; ours then
      // goes without one, as that last line did.
      const bool was_last_without_end = lines[i].line.end.empty();
      result += was_last_without_end ? end : lines[i].line.end;
      result += entry;
      if (!was_last_without_end) result += end;
    } else {
      result += lines[i].line.end;
    }
  }
  // The group was there before our entry: it is the user's, empty or not.
  return WithOurEntry{result, false};
}

std::string without_our_alt_entry(std::string_view text, bool drop_empty_group) {
  const std::vector<ClassifiedLine> lines = classify_lines(text);
  std::vector<std::size_t> kept;  // indexes into lines
  kept.reserve(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind == Kind::OurEntry) continue;
    if (drop_empty_group && lines[i].kind == Kind::OurHeader) {
      // The group goes when it held our entry and nothing else.
      bool held_ours = false, held_other = false;
      for (std::size_t j = i + 1; j < lines.size() && !is_header(lines[j].kind); ++j) {
        if (lines[j].kind == Kind::OurEntry) held_ours = true;
        else if (lines[j].kind != Kind::Blank) held_other = true;
      }
      if (held_ours && !held_other) {
        if (!kept.empty() && lines[kept.back()].kind == Kind::Blank) kept.pop_back();
        continue;
      }
    }
    kept.push_back(i);
  }
  std::vector<ClassifiedLine> result;
  result.reserve(kept.size());
  for (const std::size_t i : kept) result.push_back(lines[i]);
  // A file whose last line had no line end got one there when our lines came after it: the
  // file's own, or LF when that line was the only one with a line end (the file had none). Only
  // that goes again, so that a carriage return of the user's at the very end stays.
  const bool ended_without_line_end = !lines.empty() && lines.back().line.end.empty();
  if (ended_without_line_end && !result.empty() && !result.back().line.end.empty()) {
    std::size_t first_with_end = 0;
    while (lines[first_with_end].line.end.empty()) ++first_with_end;
    const std::string_view added = first_with_end == kept.back() ? std::string_view("\n") : line_end_of(lines);
    std::string_view& end = result.back().line.end;
    end = end.ends_with(added) ? end.substr(0, end.size() - added.size()) : std::string_view();
  }
  return join(result);
}

}  // namespace kwinrc
