// EditedText: generated text files and lists for the property tests of every editor of a
// user's configuration (kwinrc's lone-[Alt] entry, GNOME's custom-shortcut list, and any editor
// of a user's file that comes later, such as labwc's rc.xml), with RapidCheck.
//
// An editor's test says only what its lines look like (a generator of one line's content, XML
// elements for rc.xml); text_file() lays them out the way users' files come: LF, CRLF or both
// mixed, a last line without a line end or ending in a lone carriage return. user_bytes() gives
// the contents users put in values and comments: ASCII, Japanese in UTF-8, bytes that are not
// UTF-8, control characters, and now and then a line of 200 KB. The checks at the end say what
// every such editor promises:
//
//   same_bytes(what, before, after)   the text came back byte for byte (or the first
//                                     difference, shown escaped, with its line)
//
// A new editor (labwc's rc.xml, say) gets the same proof with a generator of its lines and one
// property:
//
//   RC_GTEST_PROP(LabwcKeybindProperties, AddingThenRemovingGivesBackTheBytes, ()) {
//     const TextFile file = *edited_text::text_file(rc_xml_line());   // its elements, comments, ...
//     const std::optional<std::string> with = with_our_keybind(file.bytes);
//     if (!with) return;                                              // the user's own, or unreadable
//     edited_text::same_bytes("rc.xml after ours went", file.bytes, without_our_keybind(*with));
//   }
//
// and, where the program reads the file as its owner does (KConfig, an XML parser), the reading
// before and after compared as test_trigger_kwinrc.cpp does.
//
// A failing case is shown escaped and with long runs shortened, so that RapidCheck's report of
// the (shrunk) case stays readable. The seed and the number of cases come from RC_PARAMS (the
// test command sets a fixed seed; a failure prints the RC_PARAMS that replays it).
#pragma once

#include <rapidcheck.h>

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace edited_text {

// A whole file's bytes, shown escaped and shortened when RapidCheck reports a case.
struct TextFile {
  std::string bytes;
};

// The bytes escaped (\n, \r, \t, \xNN for every other byte outside printable ASCII, UTF-8 left
// as it is), a run longer than `longest` shortened to its ends and its length.
inline std::string escaped(std::string_view bytes, std::size_t longest = 160) {
  std::string out;
  const auto add = [&out](std::string_view part) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < part.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(part[i]);
      if (c == '\n') out += "\\n";
      else if (c == '\r') out += "\\r";
      else if (c == '\t') out += "\\t";
      else if (c == '\\') out += "\\\\";
      else if (c >= 0x20 && c < 0x7f) out += char(c);
      else if (c >= 0x80 && (c & 0xc0) != 0x80 && i + 1 < part.size() && (part[i + 1] & 0xc0) == 0x80) {
        // The start of what may be a UTF-8 character: shown as it is, with its continuation bytes.
        out += char(c);
        while (i + 1 < part.size() && (static_cast<unsigned char>(part[i + 1]) & 0xc0) == 0x80) out += part[++i];
      } else {
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 15];
      }
    }
  };
  if (bytes.size() <= longest) {
    add(bytes);
  } else {
    add(bytes.substr(0, longest / 2));
    out += "…(" + std::to_string(bytes.size()) + " bytes)…";
    add(bytes.substr(bytes.size() - longest / 2));
  }
  return out;
}

// RapidCheck shows a TextFile with this (found by argument-dependent lookup).
inline void showValue(const TextFile& file, std::ostream& out) {
  out << '"' << escaped(file.bytes, 2000) << "\" (" << file.bytes.size() << " bytes)";
}

// Where two texts first differ: the offset, the line, and a little of each around it.
inline std::string first_difference(std::string_view expected, std::string_view actual) {
  const auto mismatch = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
  const std::size_t at = static_cast<std::size_t>(mismatch.first - expected.begin());
  const std::size_t line = 1 + static_cast<std::size_t>(std::count(expected.begin(), mismatch.first, '\n'));
  const std::size_t from = at < 40 ? 0 : at - 40;
  const auto around = [&](std::string_view text) { return escaped(text.substr(std::min(from, text.size()), 80)); };
  return "they differ at byte " + std::to_string(at) + " (line " + std::to_string(line) + "): expected " +
         std::to_string(expected.size()) + " bytes \"" + around(expected) + "\", got " + std::to_string(actual.size()) +
         " bytes \"" + around(actual) + "\"";
}

// The property fails, with where, unless `actual` is `expected` byte for byte.
inline void same_bytes(std::string_view what, std::string_view expected, std::string_view actual) {
  if (expected != actual) RC_FAIL(std::string(what) + ": " + first_difference(expected, actual));
}

// ---- What users put in their files ----

// A short run of bytes a user may write in a value or a comment, never a line feed: printable
// ASCII, '=' and brackets, Japanese in UTF-8, bytes that are not UTF-8 (Latin-1, a cut UTF-8
// character), tabs, a lone carriage return and other control bytes, NUL included.
inline rc::Gen<std::string> user_bytes() {
  const rc::Gen<char> piece = rc::gen::weightedOneOf<char>({
      {12, rc::gen::inRange<char>(0x20, 0x7f)},
      {2, rc::gen::element<char>('=', '[', ']', '#', ',', '\\', ' ', '\t')},
      {2, rc::gen::map(rc::gen::inRange<int>(0x80, 0x100), [](int c) { return char(c); })},
      {1, rc::gen::element<char>('\r', '\0', '\x1b', '\f', '\v')},
  });
  const rc::Gen<std::string> japanese = rc::gen::element<std::string>("撮影", "設定", "ｶﾅ", "\xe3\x81");
  return rc::gen::map(rc::gen::container<std::vector<std::string>>(rc::gen::weightedOneOf<std::string>({
                          {8, rc::gen::map(piece, [](char c) { return std::string(1, c); })},
                          {1, japanese},
                      })),
                      [](const std::vector<std::string>& parts) {
                        std::string text;
                        for (const std::string& part : parts) text += part;
                        return text;
                      });
}

// Now and then a very long run (200 KB), else user_bytes().
inline rc::Gen<std::string> user_bytes_sometimes_long() {
  return rc::gen::weightedOneOf<std::string>({
      {200, user_bytes()},
      {1, rc::gen::map(rc::gen::inRange<int>(0x21, 0x7f), [](int c) { return std::string(200 * 1024, char(c)); })},
  });
}

// ---- How the lines of a file end ----

enum class LineEnds { Lf, Crlf, Mixed };
enum class LastLine { WithEnd, WithoutEnd, LoneCarriageReturn };

inline rc::Gen<LineEnds> line_ends() { return rc::gen::element(LineEnds::Lf, LineEnds::Crlf, LineEnds::Mixed); }
inline rc::Gen<LastLine> last_line() {
  return rc::gen::weightedElement<LastLine>({{3, LastLine::WithEnd}, {2, LastLine::WithoutEnd}, {1, LastLine::LoneCarriageReturn}});
}

// The lines as a file: each but the last ends in LF or CRLF (Mixed: chosen line by line by
// `crlf`, cycled), the last as `last` says. A line's own line feeds become blanks (a line is
// one line).
inline std::string lay_out(const std::vector<std::string>& lines, LineEnds ends, LastLine last,
                           const std::vector<bool>& crlf = {}) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    std::replace(line.begin(), line.end(), '\n', ' ');
    text += line;
    const bool is_last = i + 1 == lines.size();
    if (is_last && last == LastLine::WithoutEnd) break;
    if (is_last && last == LastLine::LoneCarriageReturn) {
      text += '\r';
      break;
    }
    const bool with_cr = ends == LineEnds::Crlf || (ends == LineEnds::Mixed && !crlf.empty() && crlf[i % crlf.size()]);
    text += with_cr ? "\r\n" : "\n";
  }
  return text;
}

// A file of lines from `line`, laid out in every way users' files come.
inline rc::Gen<TextFile> text_file(rc::Gen<std::string> line) {
  return rc::gen::apply(
      [](const std::vector<std::string>& lines, LineEnds ends, LastLine last, const std::vector<bool>& crlf) {
        return TextFile{lay_out(lines, ends, last, crlf)};
      },
      rc::gen::container<std::vector<std::string>>(std::move(line)), line_ends(), last_line(),
      rc::gen::container<std::vector<bool>>(rc::gen::arbitrary<bool>()));
}

}  // namespace edited_text
