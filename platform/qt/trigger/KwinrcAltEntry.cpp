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

enum class Kind { Blank, Comment, OurHeader, OurLockedHeader, FileLock, OtherHeader, OurEntry, AltEntry, OtherEntry };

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

// What a line is for KConfig, and for us. `in_our_group` tells whether it follows our group's
// header.
Kind classify(std::string_view content, bool in_our_group, bool before_any_group) {
  const std::string_view line = trimmed(content);
  if (line.empty()) return Kind::Blank;
  if (line.front() == '#') return Kind::Comment;
  if (line.front() == '[') {
    if (line == kGroupHeader) return Kind::OurHeader;
    // "[ModifierOnlyShortcuts][$i]": the group is immutable. A nested group "[...][Name]" is
    // another group.
    if (line.starts_with(kGroupHeader) && trimmed(line.substr(kGroupHeader.size())) == "[$i]")
      return Kind::OurLockedHeader;
    if (before_any_group && line == "[$i]") return Kind::FileLock;
    return Kind::OtherHeader;
  }
  if (!in_our_group) return Kind::OtherEntry;
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return Kind::OtherEntry;  // KConfig skips it; we keep it
  const std::string_view key = trimmed(line.substr(0, equals));
  const std::string_view value = trimmed(line.substr(equals + 1));
  // "Alt[$i]", "Alt[ja]": options or a language of the same key; not ours.
  const std::string_view base_key = key.substr(0, key.find('['));
  if (base_key != "Alt") return Kind::OtherEntry;
  return key == "Alt" && value == kOurAltValue ? Kind::OurEntry : Kind::AltEntry;
}

struct ClassifiedLine {
  Line line;
  Kind kind;
};

std::vector<ClassifiedLine> classify_lines(std::string_view text) {
  std::vector<ClassifiedLine> result;
  bool in_our_group = false;
  bool before_any_group = true;
  for (const Line& line : split_lines(text)) {
    const Kind kind = classify(line.content, in_our_group, before_any_group);
    if (kind == Kind::OurHeader || kind == Kind::OurLockedHeader) in_our_group = true;
    if (kind == Kind::OtherHeader) in_our_group = false;
    if (kind == Kind::OurHeader || kind == Kind::OurLockedHeader || kind == Kind::OtherHeader)
      before_any_group = false;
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

// The line end to give a last line that had none, so that our entry can follow it: one that
// does not join a carriage return at the line's end into a CRLF, which would take that byte from
// the line (and taking our entry away again would not give it back).
std::string_view end_after_last_line(const Line& line, std::string_view end) {
  return line.content.ends_with('\r') ? "\r\n" : end;
}

std::string join(const std::vector<ClassifiedLine>& lines) {
  std::string text;
  for (const ClassifiedLine& line : lines) {
    text += line.line.content;
    text += line.line.end;
  }
  return text;
}

bool is_header(Kind kind) { return kind == Kind::OurHeader || kind == Kind::OurLockedHeader || kind == Kind::OtherHeader; }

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
  bool ours = false;
  for (const ClassifiedLine& line : classify_lines(text)) {
    switch (line.kind) {
      case Kind::FileLock:
      case Kind::OurLockedHeader:
        return AltEntry::Locked;
      case Kind::AltEntry:
        return AltEntry::Users;
      case Kind::OurEntry:
        ours = true;
        break;
      default:
        break;
    }
  }
  return ours ? AltEntry::Ours : AltEntry::Absent;
}

std::optional<WithOurEntry> with_our_alt_entry(std::string_view text) {
  const AltEntry state = inspect_alt_entry(text);
  if (state == AltEntry::Users || state == AltEntry::Locked) return std::nullopt;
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
      if (lines.back().line.end.empty()) result += end_after_last_line(lines.back().line, end);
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
      result += was_last_without_end ? end_after_last_line(lines[i].line, end) : lines[i].line.end;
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
  const bool ended_without_line_end = !lines.empty() && lines.back().line.end.empty();
  std::vector<ClassifiedLine> kept;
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
        if (!kept.empty() && kept.back().kind == Kind::Blank) kept.pop_back();
        continue;
      }
    }
    kept.push_back(lines[i]);
  }
  if (ended_without_line_end && !kept.empty()) kept.back().line.end = {};
  return join(kept);
}

}  // namespace kwinrc
