// The kwinrc text with and without our lone-[Alt] entry: every shape of a kwinrc that a user
// may have, as a table, and the way back to the user's text byte for byte.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "platform/qt/trigger/KwinrcAltEntry.h"

namespace {

using kwinrc::AltEntry;

// Our entry's value, spelled out here so that a changed constant shows.
#define OURS "io.github.velmorix.Velmorix,/io/github/velmorix/Velmorix,io.github.velmorix.Velmorix,Capture"
#define META "Meta=org.kde.plasmashell,/PlasmaShell,org.kde.PlasmaShell,activateLauncherMenu"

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
    {"group with other keys", "[ModifierOnlyShortcuts]\n" META "\n\n[Windows]\nX=1\n", AltEntry::Absent,
     "[ModifierOnlyShortcuts]\n" META "\nAlt=" OURS "\n\n[Windows]\nX=1\n", false,
     "[ModifierOnlyShortcuts]\n" META "\n\n[Windows]\nX=1\n"},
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
    {"our stale entry beside the user's keys", "[ModifierOnlyShortcuts]\nAlt=" OURS "\n" META "\n",
     AltEntry::Ours, "[ModifierOnlyShortcuts]\nAlt=" OURS "\n" META "\n", false,
     "[ModifierOnlyShortcuts]\n" META "\n"},
    {"our stale entry, spaced", "[ModifierOnlyShortcuts]\nAlt = " OURS " \n", AltEntry::Ours,
     "[ModifierOnlyShortcuts]\nAlt = " OURS " \n", true, ""},
    {"comments kept", "# my own\n[ModifierOnlyShortcuts]\n# keep the launcher\n" META "\n", AltEntry::Absent,
     "# my own\n[ModifierOnlyShortcuts]\n# keep the launcher\n" META "\nAlt=" OURS "\n", false,
     "# my own\n[ModifierOnlyShortcuts]\n# keep the launcher\n" META "\n"},
    {"group with a comment only", "[ModifierOnlyShortcuts]\n# nothing yet\n", AltEntry::Absent,
     "[ModifierOnlyShortcuts]\n# nothing yet\nAlt=" OURS "\n", false, "[ModifierOnlyShortcuts]\n# nothing yet\n"},
    {"empty group of the user", "[ModifierOnlyShortcuts]\n\n[Windows]\nX=1\n", AltEntry::Absent,
     "[ModifierOnlyShortcuts]\nAlt=" OURS "\n\n[Windows]\nX=1\n", false,
     "[ModifierOnlyShortcuts]\n\n[Windows]\nX=1\n"},
    {"CRLF lines", "[Windows]\r\nX=1\r\n", AltEntry::Absent,
     "[Windows]\r\nX=1\r\n\r\n[ModifierOnlyShortcuts]\r\nAlt=" OURS "\r\n", true, "[Windows]\r\nX=1\r\n"},
    {"CRLF group", "[ModifierOnlyShortcuts]\r\n" META "\r\n", AltEntry::Absent,
     "[ModifierOnlyShortcuts]\r\n" META "\r\nAlt=" OURS "\r\n", false, "[ModifierOnlyShortcuts]\r\n" META "\r\n"},
    {"no line end at the end", "[Windows]\nX=1", AltEntry::Absent,
     "[Windows]\nX=1\n\n[ModifierOnlyShortcuts]\nAlt=" OURS, true, "[Windows]\nX=1"},
    {"group last, no line end", "[ModifierOnlyShortcuts]\n" META, AltEntry::Absent,
     "[ModifierOnlyShortcuts]\n" META "\nAlt=" OURS, false, "[ModifierOnlyShortcuts]\n" META},
    {"Alt in another group", "[Other]\nAlt=foo\n", AltEntry::Absent,
     "[Other]\nAlt=foo\n\n[ModifierOnlyShortcuts]\nAlt=" OURS "\n", true, "[Other]\nAlt=foo\n"},
    {"lower-case key is another key", "[ModifierOnlyShortcuts]\nalt=foo\n", AltEntry::Absent,
     "[ModifierOnlyShortcuts]\nalt=foo\nAlt=" OURS "\n", false, "[ModifierOnlyShortcuts]\nalt=foo\n"},
    {"nested group is another group", "[ModifierOnlyShortcuts][Sub]\nAlt=x\n", AltEntry::Absent,
     "[ModifierOnlyShortcuts][Sub]\nAlt=x\n\n[ModifierOnlyShortcuts]\nAlt=" OURS "\n", true,
     "[ModifierOnlyShortcuts][Sub]\nAlt=x\n"},
    {"user's Alt in a second copy of the group",
     "[ModifierOnlyShortcuts]\n" META "\n[Windows]\nX=1\n[ModifierOnlyShortcuts]\nAlt=user\n", AltEntry::Users,
     std::nullopt, false, "[ModifierOnlyShortcuts]\n" META "\n[Windows]\nX=1\n[ModifierOnlyShortcuts]\nAlt=user\n"},
    {"indented header", "  [ModifierOnlyShortcuts]  \n" META "\n", AltEntry::Absent,
     "  [ModifierOnlyShortcuts]  \n" META "\nAlt=" OURS "\n", false, "  [ModifierOnlyShortcuts]  \n" META "\n"},
    {"immutable group", "[ModifierOnlyShortcuts][$i]\n" META "\n", AltEntry::Locked, std::nullopt, false,
     "[ModifierOnlyShortcuts][$i]\n" META "\n"},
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
  const std::string shared = "[ModifierOnlyShortcuts]\n" META "\nAlt=" OURS "\n";
  EXPECT_EQ(kwinrc::without_our_alt_entry(shared, true), "[ModifierOnlyShortcuts]\n" META "\n");
  // A user's entry changed after ours was written stays: only our exact entry goes.
  const std::string changed = "[ModifierOnlyShortcuts]\nAlt=org.kde.krunner,/App,,toggleDisplay\n";
  EXPECT_EQ(kwinrc::without_our_alt_entry(changed, true), changed);
}

}  // namespace
