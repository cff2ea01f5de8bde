// The kwinrc text with and without our lone-[Alt] entry: every shape of a kwinrc that a user
// may have, as a table, and the way back to the user's text byte for byte.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include <QFile>
#include <QTemporaryDir>

#include "platform/qt/trigger/KwinrcAltEntry.h"
#include "platform/qt/trigger/ModifierOnlyAltShortcut.h"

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
    // kwinrc): the line end put after it must not make a CRLF of it, or the way back loses it.
    {"a lone carriage return ends the file", "[Windows]\nX=1\r", AltEntry::Absent,
     "[Windows]\nX=1\r\r\n\n[ModifierOnlyShortcuts]\nAlt=" OURS, true, "[Windows]\nX=1\r"},
    {"group last, a lone carriage return", "[ModifierOnlyShortcuts]\n" LAUNCHER_ENTRY "\r", AltEntry::Absent,
     "[ModifierOnlyShortcuts]\n" LAUNCHER_ENTRY "\r\r\nAlt=" OURS, false, "[ModifierOnlyShortcuts]\n" LAUNCHER_ENTRY "\r"},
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

}  // namespace
