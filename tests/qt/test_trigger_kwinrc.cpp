// The kwinrc text with and without our lone-[Alt] entry: every shape of a kwinrc that a user
// may have, as a table, and the way back to the user's text byte for byte.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <cctype>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "platform/qt/trigger/KwinrcAltEntry.h"
#include "platform/qt/trigger/ModifierOnlyAltShortcut.h"
#include "support/EditedText.h"

namespace {

using kwinrc::AltEntry;

// Our entry's value, spelled out here so that a changed constant shows.
#define OURS "io.github.velmorix.Velmorix,/io/github/velmorix/Velmorix,io.github.velmorix.Velmorix,Capture"
#define LAUNCHER_ENTRY "Meta=org.kde.plasmashell,/PlasmaShell,org.kde.PlasmaShell,activateLauncherMenu"

struct Case {
  const char* name;
  std::string before;
  AltEntry state;
  // The text with our entry; none when nothing may be written.
  std::optional<std::string> with;
  bool group_is_ours;
  // The text after our entry went again (with drop_empty_group = group_is_ours).
  std::string after;
};

const Case kCases[] = {
    {"no file", "", AltEntry::Absent, "[ModifierOnlyShortcuts]\nAlt=" OURS "\n", true, ""},
    {"file without the group", "[Windows]\nBorderSnapZone=10\n", AltEntry::Absent,
     "[Windows]\nBorderSnapZone=10\n\n[ModifierOnlyShortcuts]\nAlt=" OURS "\n", true,
     "[Windows]\nBorderSnapZone=10\n"},
    {"group with other keys", "[ModifierOnlyShortcuts]\n" LAUNCHER_ENTRY "\n\n[Windows]\nX=1\n", AltEntry::Absent,
     "[ModifierOnlyShortcuts]\n" LAUNCHER_ENTRY "\nAlt=" OURS "\n\n[Windows]\nX=1\n", false,
     "[ModifierOnlyShortcuts]\n" LAUNCHER_ENTRY "\n\n[Windows]\nX=1\n"},
    {"user's own Alt", "[ModifierOnlyShortcuts]\nAlt=org.kde.krunner,/App,,toggleDisplay\n", AltEntry::Users,
     std::nullopt, false, "[ModifierOnlyShortcuts]\nAlt=org.kde.krunner,/App,,toggleDisplay\n"},
    {"empty value turns Alt off", "[ModifierOnlyShortcuts]\nAlt=\n", AltEntry::Users, std::nullopt, false,
     "[ModifierOnlyShortcuts]\nAlt=\n"},
    {"empty value with blanks", "[ModifierOnlyShortcuts]\n  Alt =  \n", AltEntry::Users, std::nullopt, false,
     "[ModifierOnlyShortcuts]\n  Alt =  \n"},
    {"Alt in a language", "[ModifierOnlyShortcuts]\nAlt[ja]=x,y,z,w\n", AltEntry::Users, std::nullopt, false,
     "[ModifierOnlyShortcuts]\nAlt[ja]=x,y,z,w\n"},
    {"our stale entry", "[General]\nA=1\n\n[ModifierOnlyShortcuts]\nAlt=" OURS "\n", AltEntry::Ours,
     "[General]\nA=1\n\n[ModifierOnlyShortcuts]\nAlt=" OURS "\n", true, "[General]\nA=1\n"},
    {"our stale entry beside the user's keys", "[ModifierOnlyShortcuts]\nAlt=" OURS "\n" LAUNCHER_ENTRY "\n",
     AltEntry::Ours, "[ModifierOnlyShortcuts]\nAlt=" OURS "\n" LAUNCHER_ENTRY "\n", false,
     "[ModifierOnlyShortcuts]\n" LAUNCHER_ENTRY "\n"},
    {"our stale entry, spaced", "[ModifierOnlyShortcuts]\nAlt = " OURS " \n", AltEntry::Ours,
     "[ModifierOnlyShortcuts]\nAlt = " OURS " \n", true, ""},
    {"comments kept", "# my own\n[ModifierOnlyShortcuts]\n# keep the launcher\n" LAUNCHER_ENTRY "\n", AltEntry::Absent,
     "# my own\n[ModifierOnlyShortcuts]\n# keep the launcher\n" LAUNCHER_ENTRY "\nAlt=" OURS "\n", false,
     "# my own\n[ModifierOnlyShortcuts]\n# keep the launcher\n" LAUNCHER_ENTRY "\n"},
    {"group with a comment only", "[ModifierOnlyShortcuts]\n# nothing yet\n", AltEntry::Absent,
     "[ModifierOnlyShortcuts]\n# nothing yet\nAlt=" OURS "\n", false, "[ModifierOnlyShortcuts]\n# nothing yet\n"},
    {"empty group of the user", "[ModifierOnlyShortcuts]\n\n[Windows]\nX=1\n", AltEntry::Absent,
     "[ModifierOnlyShortcuts]\nAlt=" OURS "\n\n[Windows]\nX=1\n", false,
     "[ModifierOnlyShortcuts]\n\n[Windows]\nX=1\n"},
    {"CRLF lines", "[Windows]\r\nX=1\r\n", AltEntry::Absent,
     "[Windows]\r\nX=1\r\n\r\n[ModifierOnlyShortcuts]\r\nAlt=" OURS "\r\n", true, "[Windows]\r\nX=1\r\n"},
    {"CRLF group", "[ModifierOnlyShortcuts]\r\n" LAUNCHER_ENTRY "\r\n", AltEntry::Absent,
     "[ModifierOnlyShortcuts]\r\n" LAUNCHER_ENTRY "\r\nAlt=" OURS "\r\n", false, "[ModifierOnlyShortcuts]\r\n" LAUNCHER_ENTRY "\r\n"},
    {"no line end at the end", "[Windows]\nX=1", AltEntry::Absent,
     "[Windows]\nX=1\n\n[ModifierOnlyShortcuts]\nAlt=" OURS, true, "[Windows]\nX=1"},
    {"group last, no line end", "[ModifierOnlyShortcuts]\n" LAUNCHER_ENTRY, AltEntry::Absent,
     "[ModifierOnlyShortcuts]\n" LAUNCHER_ENTRY "\nAlt=" OURS, false, "[ModifierOnlyShortcuts]\n" LAUNCHER_ENTRY},
    // A carriage return ending the last line, with no line feed after it (found by the fuzz target
    // kwinrc; the file alone is a row further down): the line feed put after it makes a CRLF of
    // it, and the way back gives the lone carriage return back.
    {"group last, a lone carriage return", "[ModifierOnlyShortcuts]\n" LAUNCHER_ENTRY "\r", AltEntry::Absent,
     "[ModifierOnlyShortcuts]\n" LAUNCHER_ENTRY "\r\nAlt=" OURS, false, "[ModifierOnlyShortcuts]\n" LAUNCHER_ENTRY "\r"},
    {"Alt in another group", "[Other]\nAlt=foo\n", AltEntry::Absent,
     "[Other]\nAlt=foo\n\n[ModifierOnlyShortcuts]\nAlt=" OURS "\n", true, "[Other]\nAlt=foo\n"},
    {"lower-case key is another key", "[ModifierOnlyShortcuts]\nalt=foo\n", AltEntry::Absent,
     "[ModifierOnlyShortcuts]\nalt=foo\nAlt=" OURS "\n", false, "[ModifierOnlyShortcuts]\nalt=foo\n"},
    {"nested group is another group", "[ModifierOnlyShortcuts][Sub]\nAlt=x\n", AltEntry::Absent,
     "[ModifierOnlyShortcuts][Sub]\nAlt=x\n\n[ModifierOnlyShortcuts]\nAlt=" OURS "\n", true,
     "[ModifierOnlyShortcuts][Sub]\nAlt=x\n"},
    {"user's Alt in a second copy of the group",
     "[ModifierOnlyShortcuts]\n" LAUNCHER_ENTRY "\n[Windows]\nX=1\n[ModifierOnlyShortcuts]\nAlt=user\n", AltEntry::Users,
     std::nullopt, false, "[ModifierOnlyShortcuts]\n" LAUNCHER_ENTRY "\n[Windows]\nX=1\n[ModifierOnlyShortcuts]\nAlt=user\n"},
    {"indented header", "  [ModifierOnlyShortcuts]  \n" LAUNCHER_ENTRY "\n", AltEntry::Absent,
     "  [ModifierOnlyShortcuts]  \n" LAUNCHER_ENTRY "\nAlt=" OURS "\n", false, "  [ModifierOnlyShortcuts]  \n" LAUNCHER_ENTRY "\n"},
    {"immutable group", "[ModifierOnlyShortcuts][$i]\n" LAUNCHER_ENTRY "\n", AltEntry::Locked, std::nullopt, false,
     "[ModifierOnlyShortcuts][$i]\n" LAUNCHER_ENTRY "\n"},
    {"immutable file", "[$i]\n[Windows]\nX=1\n", AltEntry::Locked, std::nullopt, false, "[$i]\n[Windows]\nX=1\n"},
    // Found by the properties below.
    {"lone carriage return at the end", "[Windows]\nX=1\r", AltEntry::Absent,
     "[Windows]\nX=1\r\n\n[ModifierOnlyShortcuts]\nAlt=" OURS, true, "[Windows]\nX=1\r"},
    {"one line, lone carriage return", "[ModifierOnlyShortcuts]\r", AltEntry::Absent,
     "[ModifierOnlyShortcuts]\r\nAlt=" OURS, false, "[ModifierOnlyShortcuts]\r"},
    {"immutable file from the middle on", "[Windows]\nX=1\n[$i]\n[Other]\nY=2\n", AltEntry::Locked, std::nullopt, false,
     "[Windows]\nX=1\n[$i]\n[Other]\nY=2\n"},
    {"immutable after the user's Alt", "[ModifierOnlyShortcuts]\nAlt=\n[$i]\n", AltEntry::Locked, std::nullopt, false,
     "[ModifierOnlyShortcuts]\nAlt=\n[$i]\n"},
    {"text after the header's bracket is ignored", "[ModifierOnlyShortcuts] old\n" LAUNCHER_ENTRY "\n", AltEntry::Absent,
     "[ModifierOnlyShortcuts] old\n" LAUNCHER_ENTRY "\nAlt=" OURS "\n", false, "[ModifierOnlyShortcuts] old\n" LAUNCHER_ENTRY "\n"},
    {"a lock after a blank is no lock", "[ModifierOnlyShortcuts] [$i]\n", AltEntry::Absent,
     "[ModifierOnlyShortcuts] [$i]\nAlt=" OURS "\n", false, "[ModifierOnlyShortcuts] [$i]\n"},
    {"escaped group name", "[ModifierOnlyShortcut\\x73]\nAlt=user\n", AltEntry::Users, std::nullopt, false,
     "[ModifierOnlyShortcut\\x73]\nAlt=user\n"},
    {"empty part before the name", "[][ModifierOnlyShortcuts]\nAlt=user\n", AltEntry::Users, std::nullopt, false,
     "[][ModifierOnlyShortcuts]\nAlt=user\n"},
    {"empty part before the lock", "[Windows]\nX=1\n[][$i]\n", AltEntry::Locked, std::nullopt, false,
     "[Windows]\nX=1\n[][$i]\n"},
    {"escaped key", "[ModifierOnlyShortcuts]\nAl\\x74=user\n", AltEntry::Users, std::nullopt, false,
     "[ModifierOnlyShortcuts]\nAl\\x74=user\n"},
    // KConfig skips a header without its ']' and reads the lines after it into the group before:
    // whose Alt that is cannot be told, so the file is left as it is.
    {"header without its bracket", "[ModifierOnlyShortcuts]\n[Broken\nAlt=x\n", AltEntry::Unreadable, std::nullopt, false,
     "[ModifierOnlyShortcuts]\n[Broken\nAlt=x\n"},
    {"nested header without its bracket", "[ModifierOnlyShortcuts][Sub\n", AltEntry::Unreadable, std::nullopt, false,
     "[ModifierOnlyShortcuts][Sub\n"},
    {"escape KConfig refuses in a group name", "[Windows\\q]\nX=1\n", AltEntry::Unreadable, std::nullopt, false,
     "[Windows\\q]\nX=1\n"},
    {"escape KConfig refuses in a key of our group", "[ModifierOnlyShortcuts]\nAl\\q=x\n", AltEntry::Unreadable,
     std::nullopt, false, "[ModifierOnlyShortcuts]\nAl\\q=x\n"},
    {"escape KConfig refuses in another group's key", "[Windows]\nA\\q=x\n", AltEntry::Absent,
     "[Windows]\nA\\q=x\n\n[ModifierOnlyShortcuts]\nAlt=" OURS "\n", true, "[Windows]\nA\\q=x\n"},
};

// A failing row is named, not dumped as bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class KwinrcAltEntry : public testing::TestWithParam<Case> {};

TEST_P(KwinrcAltEntry, StateEntryAndTheWayBack) {
  const Case& c = GetParam();
  EXPECT_EQ(kwinrc::inspect_alt_entry(c.before), c.state);
  const std::optional<kwinrc::WithOurEntry> with = kwinrc::with_our_alt_entry(c.before);
  ASSERT_EQ(with.has_value(), c.with.has_value());
  if (!with) {
    // Nothing of ours to take away either: the user's text stays.
    EXPECT_EQ(kwinrc::without_our_alt_entry(c.before, true), c.before);
    return;
  }
  EXPECT_EQ(with->text, *c.with);
  EXPECT_EQ(with->group_is_ours, c.group_is_ours);
  EXPECT_EQ(kwinrc::inspect_alt_entry(with->text), AltEntry::Ours);
  // Adding it again changes nothing.
  const std::optional<kwinrc::WithOurEntry> again = kwinrc::with_our_alt_entry(with->text);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->text, with->text);
  EXPECT_EQ(kwinrc::without_our_alt_entry(with->text, with->group_is_ours), c.after);
  EXPECT_EQ(kwinrc::inspect_alt_entry(c.after), c.state == AltEntry::Ours ? AltEntry::Absent : c.state);
}

INSTANTIATE_TEST_SUITE_P(Shapes, KwinrcAltEntry, testing::ValuesIn(kCases), [](const auto& info) {
  std::string name;
  for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
});

// A group that holds other keys keeps its header even when asked to drop an empty group; and
// without drop_empty_group an emptied group keeps its header.
TEST(KwinrcAltEntryRemoval, HeadersStayUnlessTheGroupIsEmptyAndOurs) {
  const std::string ours_only = "[A]\nx=1\n\n[ModifierOnlyShortcuts]\nAlt=" OURS "\n";
  EXPECT_EQ(kwinrc::without_our_alt_entry(ours_only, false), "[A]\nx=1\n\n[ModifierOnlyShortcuts]\n");
  EXPECT_EQ(kwinrc::without_our_alt_entry(ours_only, true), "[A]\nx=1\n");
  const std::string shared = "[ModifierOnlyShortcuts]\n" LAUNCHER_ENTRY "\nAlt=" OURS "\n";
  EXPECT_EQ(kwinrc::without_our_alt_entry(shared, true), "[ModifierOnlyShortcuts]\n" LAUNCHER_ENTRY "\n");
  // A user's entry changed after ours was written stays: only our exact entry goes.
  const std::string changed = "[ModifierOnlyShortcuts]\nAlt=org.kde.krunner,/App,,toggleDisplay\n";
  EXPECT_EQ(kwinrc::without_our_alt_entry(changed, true), changed);
}

}  // namespace

// ---- The file: written anew when someone else wrote it meanwhile ----

namespace {

std::string read_whole(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "(none)";
  return file.readAll().toStdString();
}

void write_whole(const QString& path, const std::string& text) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(text.data(), static_cast<qint64>(text.size()));
}

// KWin writes its kwinrc while ours is being written: our text is made again from KWin's, so
// that neither change is lost.
TEST(KwinrcRewrite, AChangeMeanwhileIsKeptAndOursMadeAgainFromIt) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString path = folder.filePath(QStringLiteral("kwinrc"));
  write_whole(path, "[A]\nx=1\n");
  int edits = 0;
  QString error;
  const bool written = kwinrc::rewrite(
      path,
      [&](const std::string& current, bool) -> std::optional<std::string> {
        if (++edits == 1) write_whole(path, "[A]\nx=2\n");  // KWin, between our read and our rename
        return kwinrc::with_our_alt_entry(current)->text;
      },
      false, error);
  EXPECT_TRUE(written) << error.toStdString();
  EXPECT_EQ(edits, 2);
  EXPECT_EQ(read_whole(path), "[A]\nx=2\n\n[ModifierOnlyShortcuts]\nAlt=" OURS "\n");
}

// Nothing to change, nothing written: a missing file stays missing, an empty text of a file we
// made goes with the file.
TEST(KwinrcRewrite, NothingWrittenWithoutAChangeAndOurEmptyFileRemoved) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString path = folder.filePath(QStringLiteral("kwinrc"));
  QString error;
  const auto unchanged = [](const std::string& current, bool) -> std::optional<std::string> { return current; };
  EXPECT_TRUE(kwinrc::rewrite(path, unchanged, true, error));
  EXPECT_FALSE(QFile::exists(path));
  write_whole(path, "[ModifierOnlyShortcuts]\nAlt=" OURS "\n");
  EXPECT_TRUE(kwinrc::rewrite(
      path, [](const std::string& current, bool) -> std::optional<std::string> {
        return kwinrc::without_our_alt_entry(current, true);
      },
      true, error));
  EXPECT_FALSE(QFile::exists(path));
}

// A kwinrc that KConfig may read otherwise than the program, the user's or the system's, is
// never written (not even the same bytes through a new file), and the message names the line.
TEST(KwinrcRewrite, AFileKconfigMayReadOtherwiseIsNeverWritten) {
  struct Case {
    const char* name;
    std::string users;
    std::optional<std::string> systems;
    bool system_named;  // the message names the system's file, else the user's
  };
  const Case cases[] = {
      {"the user's", "[Windows]\nX=1\n[ModifierOnlyShortcuts\nAlt=x\n", std::nullopt, false},
      {"the system's", "[Windows]\nX=1\n", "# managed\n\n[ModifierOnlyShortcuts\\q]\n", true},
  };
  for (const Case& c : cases) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString users = folder.filePath(QStringLiteral("kwinrc"));
    const QString systems = folder.filePath(QStringLiteral("xdg/kwinrc"));
    write_whole(users, c.users);
    if (c.systems) {
      ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("xdg"))));
      write_whole(systems, *c.systems);
    }
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(users).constData(), &before), 0);
    // No bus: nothing may get as far as asking KWin.
    ModifierOnlyAltShortcut shortcut(QDBusConnection(QStringLiteral("velmorix-test-no-bus")), users, {systems});
    EXPECT_FALSE(shortcut.install()) << c.name;
    EXPECT_FALSE(shortcut.installed()) << c.name;
    EXPECT_EQ(read_whole(users), c.users) << c.name;
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(users).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
    const std::string named = (c.system_named ? systems : users).toStdString();
    EXPECT_NE(shortcut.why().find("（" + named + "）の 3 行目"), std::string::npos) << c.name << ": " << shortcut.why();
  }
}

}  // namespace

// ---- Properties over generated kwinrc files ----
//
// Files of every shape a user's kwinrc may have (groups in any order and twice, comments, blank
// lines, LF, CRLF or both, a last line without a line end or with a lone carriage return, bytes
// that are not UTF-8, 200 KB values, the user's own Alt in any spelling, locked groups and
// files, nested groups), a few thousand per run: our entry comes and goes and the user's bytes
// come back, KConfig reads the user's entries as before, and a file KConfig may read otherwise
// than we do is left alone.

namespace {

using edited_text::TextFile;

constexpr std::string_view kOurs = OURS;

// One line of a kwinrc, without its line end.
rc::Gen<std::string> kwinrc_line() {
  const rc::Gen<std::string> blanks = rc::gen::element<std::string>("", "", " ", "\t", "  \t");
  const rc::Gen<std::string> group = rc::gen::weightedElement<std::string>({
      {24, "ModifierOnlyShortcuts"},
      {18, "Windows"},
      {9, "General"},
      {6, "ModifierOnlyShortcuts][Sub"},
      {1, "$i"},  // the whole file is locked
      {1, "ModifierOnlyShortcuts][$i"},
      {1, "Windows][$i"},
      {1, "ModifierOnlyShortcut\\x73"},  // KConfig's escape: our group
      {1, "Modifier\\sOnlyShortcuts"},
      {1, "][ModifierOnlyShortcuts"},  // "[][ModifierOnlyShortcuts]": our group
      {1, "][$i"},                     // "[][$i]": the whole file is locked
  });
  // After the ']': mostly nothing; what KConfig ignores; a lock; a lock KConfig does not see.
  const rc::Gen<std::string> after_group = rc::gen::weightedElement<std::string>({
      {40, ""}, {1, " trailing"}, {1, "[$i]"}, {1, " [$i]"}});
  const rc::Gen<std::string> key = rc::gen::weightedElement<std::string>({
      {6, "Meta"},       {4, "X"},    {3, "BorderSnapZone"}, {2, "Shift"},    {2, "alt"},    {1, "Alt"},
      {1, "Alt[ja]"},    {1, "Alt[$i]"}, {1, "Alt[$d]"},     {1, "Al\\x74"},  {1, "Alternative"},
  });
  const rc::Gen<std::string> value = rc::gen::weightedOneOf<std::string>({
      {6, edited_text::user_bytes_sometimes_long()},
      {1, rc::gen::just<std::string>("org.kde.plasmashell,/PlasmaShell,org.kde.PlasmaShell,activateLauncherMenu")},
      {1, rc::gen::just<std::string>("")},
  });
  const auto joined = [](std::vector<std::string> parts) {
    std::string line;
    for (const std::string& part : parts) line += part;
    return line;
  };
  return rc::gen::weightedOneOf<std::string>({
      {3, blanks},
      {2, rc::gen::map(rc::gen::tuple(blanks, edited_text::user_bytes()),
                       [](const auto& t) { return std::get<0>(t) + "#" + std::get<1>(t); })},
      {4, rc::gen::map(rc::gen::tuple(blanks, group, after_group, blanks),
                       [joined](const auto& t) {
                         return joined({std::get<0>(t), "[", std::get<1>(t), "]", std::get<2>(t), std::get<3>(t)});
                       })},
      {10, rc::gen::map(rc::gen::tuple(blanks, key, blanks, value, blanks),
                        [joined](const auto& t) {
                          return joined({std::get<0>(t), std::get<1>(t), std::get<2>(t), "=", std::get<3>(t), std::get<4>(t)});
                        })},
      // A line without '=' (KConfig skips it).
      {1, rc::gen::map(edited_text::user_bytes(), [](std::string bytes) { return "junk " + bytes; })},
  });
}

// A line KConfig may read otherwise than the program: a header without its ']', an escape it
// refuses in a group name or in a key (of our group, where it matters).
rc::Gen<std::string> unreadable_kwinrc_line() {
  return rc::gen::element<std::string>("[Broken", "  [ModifierOnlyShortcuts ", "[ModifierOnlyShortcuts][$i",
                                       "[ModifierOnlyShortcuts][Sub", "[ModifierOnlyShortcuts\\q]", "Al\\q=x");
}

// Files as users have them; one in a few hundred lines is one KConfig may read otherwise.
rc::Gen<TextFile> kwinrc_file() {
  return edited_text::text_file(
      rc::gen::weightedOneOf<std::string>({{400, kwinrc_line()}, {1, unreadable_kwinrc_line()}}));
}

// How KConfig reads a kwinrc, written here apart from the editor from KConfig's reader: the
// entries of each group (a later line of a key wins), the locks, and whether a line leaves the
// reading uncertain.
struct KconfigReading {
  std::map<std::pair<std::string, std::string>, std::string> entries;  // (group, key as written) → value
  bool locked = false;      // the file, or our group
  bool uncertain = false;   // a header without its ']', an escape KConfig refuses where it matters
  bool users_alt = false;   // our group holds an Alt that is not our entry (any options, language, escapes)
};

constexpr char kOurGroup[] = "ModifierOnlyShortcuts";

std::string_view kconfig_trimmed(std::string_view text) {
  const std::string_view blanks = " \t\r\f\v";
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// KConfig's escapes; none for one it refuses.
std::optional<std::string> kconfig_unescaped(std::string_view text) {
  if (text.find('\\') == std::string_view::npos) return std::string(text);
  text = kconfig_trimmed(text);
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
    } else if (i + 1 == text.size()) {
      out += '\\';
    } else {
      const char c = text[++i];
      const std::string_view simple = "s t\tn\nr\r\\\\";
      const std::size_t at = simple.find(c);
      if (at != std::string_view::npos && at % 2 == 0) {
        out += simple[at + 1];
      } else if (c == ';' || c == ',') {
        out += '\\';
        out += c;
      } else if (c == 'x' && i + 2 < text.size()) {
        const std::string digits(text.substr(i + 1, 2));
        out += std::isxdigit(static_cast<unsigned char>(digits[0])) && std::isxdigit(static_cast<unsigned char>(digits[1]))
                   ? char(std::stoi(digits, nullptr, 16))
                   : 'x';
        i += 2;
      } else if (c == 'x') {
        out += 'x';
        break;
      } else {
        return std::nullopt;
      }
    }
  }
  return out;
}

KconfigReading read_as_kconfig(std::string_view text) {
  KconfigReading reading;
  std::string group = "<default>";
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    const std::string_view line = kconfig_trimmed(text.substr(0, newline));
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      std::vector<std::string> names;
      bool locked = false, valid = true;
      std::size_t open = 0;
      while (valid && open < line.size() && line[open] == '[') {
        const std::size_t close = line.find(']', open);
        if (close == std::string_view::npos) {
          valid = false;
          break;
        }
        const std::string_view part = line.substr(open + 1, close - open - 1);
        if (part == "$i" && close + 1 == line.size()) {
          locked = true;
        } else if (const std::optional<std::string> name = kconfig_unescaped(part)) {
          if (!names.empty() || !name->empty()) names.push_back(*name);  // KConfig: "[][A]" is A
        } else {
          valid = false;
        }
        open = close + 1;
      }
      if (!valid) {
        reading.uncertain = true;  // KConfig keeps the group before it
        continue;
      }
      group.clear();
      for (const std::string& name : names) group += (group.empty() ? "" : "/") + name;
      if (locked && (names.empty() || group == kOurGroup)) reading.locked = true;
      continue;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string key(kconfig_trimmed(line.substr(0, equals)));
    if (key.empty()) continue;
    const std::string value(kconfig_trimmed(line.substr(equals + 1)));
    reading.entries[{group, key}] = value;
    if (group != kOurGroup) continue;
    const std::optional<std::string> base = kconfig_unescaped(key.substr(0, key.find('[')));
    if (!base) reading.uncertain = true;
    else if (*base == "Alt" && !(key == "Alt" && value == kOurs)) reading.users_alt = true;
  }
  return reading;
}

// What the program must decide from a file KConfig reads so.
AltEntry expected_state(const KconfigReading& reading) {
  if (reading.uncertain) return AltEntry::Unreadable;
  if (reading.locked) return AltEntry::Locked;
  if (reading.users_alt) return AltEntry::Users;
  return reading.entries.count({kOurGroup, "Alt"}) ? AltEntry::Ours : AltEntry::Absent;
}

}  // namespace

namespace kwinrc {
// RapidCheck shows a state by its name.
void showValue(AltEntry state, std::ostream& out);
}  // namespace kwinrc

namespace {

const char* name_of(AltEntry state) {
  switch (state) {
    case AltEntry::Absent: return "absent";
    case AltEntry::Ours: return "ours";
    case AltEntry::Users: return "the user's";
    case AltEntry::Locked: return "locked";
    case AltEntry::Unreadable: return "unreadable";
  }
  return "?";
}

}  // namespace

void kwinrc::showValue(AltEntry state, std::ostream& out) { out << name_of(state); }

// Adding our entry and taking it away again gives back the file byte for byte; a file with the
// user's or the system's Alt, a lock, or a line KConfig may read otherwise is never changed.
RC_GTEST_PROP(KwinrcAltEntryProperties, AddingThenRemovingGivesBackTheBytes, ()) {
  const TextFile file = *kwinrc_file();
  const AltEntry state = kwinrc::inspect_alt_entry(file.bytes);
  RC_TAG(name_of(state));
  const std::optional<kwinrc::WithOurEntry> with = kwinrc::with_our_alt_entry(file.bytes);
  if (state != AltEntry::Absent) {
    RC_ASSERT(!with.has_value() || state == AltEntry::Ours);
    if (with) edited_text::same_bytes("our entry found again", file.bytes, with->text);
    if (state != AltEntry::Ours) edited_text::same_bytes("nothing of ours to take away", file.bytes, kwinrc::without_our_alt_entry(file.bytes, true));
    return;
  }
  RC_ASSERT(with.has_value());
  RC_ASSERT(kwinrc::inspect_alt_entry(with->text) == AltEntry::Ours);
  const std::optional<kwinrc::WithOurEntry> again = kwinrc::with_our_alt_entry(with->text);
  RC_ASSERT(again.has_value());
  edited_text::same_bytes("our entry added twice", with->text, again->text);
  edited_text::same_bytes("the file after our entry went", file.bytes,
                          kwinrc::without_our_alt_entry(with->text, with->group_is_ours));
}

// KConfig reads the user's entries as before, ours in our group on top (and counting, as the
// last of its key), and the program's decision is the one KConfig's reading calls for.
RC_GTEST_PROP(KwinrcAltEntryProperties, KconfigReadsTheUsersEntriesAsBeforeAndOurs, ()) {
  const TextFile file = *kwinrc_file();
  const KconfigReading before = read_as_kconfig(file.bytes);
  const AltEntry state = kwinrc::inspect_alt_entry(file.bytes);
  RC_TAG(name_of(state));
  RC_ASSERT(state == expected_state(before));
  if (state != AltEntry::Absent) return;
  const std::optional<kwinrc::WithOurEntry> with = kwinrc::with_our_alt_entry(file.bytes);
  RC_ASSERT(with.has_value());
  KconfigReading after = read_as_kconfig(with->text);
  RC_ASSERT(!after.uncertain);
  RC_ASSERT(!after.locked);
  RC_ASSERT(!after.users_alt);
  const auto ours = after.entries.find({kOurGroup, "Alt"});
  RC_ASSERT(ours != after.entries.end());
  RC_ASSERT(ours->second == kOurs);
  after.entries.erase(ours);
  RC_ASSERT(after.entries == before.entries);
}

// A run that crashed left our entry; the next run finds it, keeps it, and takes it away at its
// end: KConfig then reads the user's entries as before the first run. (The bytes come back too,
// except for an empty group of the user's that held nothing but our entry: after a crash
// nothing tells it from the group we add.)
RC_GTEST_PROP(KwinrcAltEntryProperties, AnEntryLeftByACrashGoesAtTheNextEnd, ()) {
  const TextFile file = *kwinrc_file();
  RC_PRE(kwinrc::inspect_alt_entry(file.bytes) == AltEntry::Absent);
  const std::string left = kwinrc::with_our_alt_entry(file.bytes)->text;
  const std::optional<kwinrc::WithOurEntry> next = kwinrc::with_our_alt_entry(left);
  RC_ASSERT(next.has_value());
  edited_text::same_bytes("the entry left by the crash, kept", left, next->text);
  const std::string after = kwinrc::without_our_alt_entry(next->text, next->group_is_ours);
  RC_ASSERT(kwinrc::inspect_alt_entry(after) == AltEntry::Absent);
  RC_ASSERT(read_as_kconfig(after).entries == read_as_kconfig(file.bytes).entries);
}

// A line KConfig may read otherwise (a header without its ']', a refused escape) anywhere in a
// file: the file is Unreadable, that line is named, and nothing is written.
RC_GTEST_PROP(KwinrcAltEntryProperties, AFileKconfigMayReadOtherwiseIsLeftAlone, ()) {
  const std::vector<std::string> lines = *rc::gen::container<std::vector<std::string>>(kwinrc_line());
  const std::string broken = *rc::gen::element<std::string>("[Windows", "[A\\q]", "  [ModifierOnlyShortcuts ",
                                                             "[ModifierOnlyShortcuts][$i", "[ModifierOnlyShortcuts][Sub");
  const std::size_t at = *rc::gen::inRange<std::size_t>(0, lines.size() + 1);
  std::vector<std::string> with_broken = lines;
  with_broken.insert(with_broken.begin() + static_cast<std::ptrdiff_t>(at), broken);
  const std::string text = edited_text::lay_out(with_broken, *edited_text::line_ends(), *edited_text::last_line(),
                                                {true, false});
  RC_ASSERT(kwinrc::inspect_alt_entry(text) == AltEntry::Unreadable);
  RC_ASSERT(kwinrc::unreadable_line(text) >= 1);
  RC_ASSERT(kwinrc::unreadable_line(text) <= at + 1);
  RC_ASSERT(!kwinrc::with_our_alt_entry(text).has_value());
}

// The whole install and uninstall on real files, with the system's kwinrc beside the user's and
// no KWin to tell (so every install ends at once): the user's file ends as it was, byte for
// byte (a missing one missing again), and one that must not be changed is not even rewritten.
RC_GTEST_PROP(KwinrcAltEntryProperties, InstallAndUninstallLeaveTheUsersFileAsItWas, ()) {
  const rc::Maybe<TextFile> users = *rc::gen::maybe(kwinrc_file());
  const rc::Maybe<TextFile> systems = *rc::gen::maybe(kwinrc_file());
  // In memory where there is such a folder: each write's sync to disk then costs nothing.
  QTemporaryDir folder(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/velmorix-kwinrc-XXXXXX")
                                                                   : QDir::tempPath() + QStringLiteral("/velmorix-kwinrc-XXXXXX"));
  RC_ASSERT(folder.isValid());
  const QString users_path = folder.filePath(QStringLiteral("kwinrc"));
  const QString systems_path = folder.filePath(QStringLiteral("system-kwinrc"));
  if (users) write_whole(users_path, users->bytes);
  if (systems) write_whole(systems_path, systems->bytes);
  struct stat before {};
  const bool existed = ::stat(QFile::encodeName(users_path).constData(), &before) == 0;

  const AltEntry system_state = systems ? kwinrc::inspect_alt_entry(systems->bytes) : AltEntry::Absent;
  const AltEntry user_state = users ? kwinrc::inspect_alt_entry(users->bytes) : AltEntry::Absent;
  const bool may_write = (system_state == AltEntry::Absent || system_state == AltEntry::Ours) &&
                         (user_state == AltEntry::Absent || user_state == AltEntry::Ours);
  RC_TAG(may_write ? "written and taken back" : "left alone");
  {
    ModifierOnlyAltShortcut shortcut(QDBusConnection(QStringLiteral("velmorix-test-no-bus")), users_path, {systems_path});
    RC_ASSERT(!shortcut.install());
    RC_ASSERT(!shortcut.installed());
    RC_ASSERT(!shortcut.why().empty());
  }
  RC_ASSERT(QFile::exists(users_path) == existed);
  if (users) edited_text::same_bytes("the user's kwinrc", users->bytes, read_whole(users_path));
  if (existed && !may_write) {
    struct stat after {};
    RC_ASSERT(::stat(QFile::encodeName(users_path).constData(), &after) == 0);
    RC_ASSERT(after.st_ino == before.st_ino);
  }
}
