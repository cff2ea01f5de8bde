// The choice of the lone [Alt]'s way, and the small pure parts of the portal's: request paths,
// tokens, and which reported triggers are [Alt].
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <optional>
#include <ostream>
#include <string>

#include "platform/qt/trigger/AltTrigger.h"
#include "platform/qt/trigger/PortalAltShortcut.h"

namespace {

using Kind = AltTriggerKind;

struct ChoiceCase {
  const char* name;
  AltTriggerFacts facts;
  Kind kind;
  // A piece of the why text when none is chosen; empty: no why.
  std::string why_part;
};

void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.name; }

AltTriggerFacts facts(bool kwin, int kwin_version, int session_version, bool portal,
                      std::optional<Kind> forced = std::nullopt) {
  AltTriggerFacts f;
  f.kwin_running = kwin;
  f.kwin_major_version = kwin_version;
  f.kde_session_version = session_version;
  f.global_shortcuts_portal = portal;
  f.forced = forced;
  return f;
}

const ChoiceCase kChoices[] = {
    {"KWin 5", facts(true, 5, 5, false), Kind::ModifierOnlyShortcuts, ""},
    {"KWin 5 with a portal", facts(true, 5, 5, true), Kind::ModifierOnlyShortcuts, ""},
    {"KWin 6 with the portal", facts(true, 6, 6, true), Kind::GlobalShortcutsPortal, ""},
    {"KWin 6 without the portal", facts(true, 6, 6, false), Kind::None, "xdg-desktop-portal-kde"},
    {"KWin 7 with the portal", facts(true, 7, 0, true), Kind::GlobalShortcutsPortal, ""},
    {"KWin's version wins over the session's", facts(true, 5, 6, true), Kind::ModifierOnlyShortcuts, ""},
    {"KWin 6 in a session said to be 5", facts(true, 6, 5, true), Kind::GlobalShortcutsPortal, ""},
    {"unknown KWin, session 6", facts(true, 0, 6, true), Kind::GlobalShortcutsPortal, ""},
    {"unknown KWin, session 5", facts(true, 0, 5, true), Kind::ModifierOnlyShortcuts, ""},
    {"unknown KWin, no session version", facts(true, 0, 0, false), Kind::ModifierOnlyShortcuts, ""},
    {"no KWin (GNOME)", facts(false, 0, 0, true), Kind::None, "velmorix --capture"},
    {"no KWin, session 6", facts(false, 0, 6, true), Kind::None, "velmorix --capture"},
    {"forced none", facts(true, 5, 5, false, Kind::None), Kind::None, "VELMORIX_ALT_TRIGGER"},
    {"forced kwinrc without KWin", facts(false, 0, 0, false, Kind::ModifierOnlyShortcuts), Kind::ModifierOnlyShortcuts, ""},
    {"forced portal on KWin 5", facts(true, 5, 5, true, Kind::GlobalShortcutsPortal), Kind::GlobalShortcutsPortal, ""},
};

class AltTriggerChoiceTest : public testing::TestWithParam<ChoiceCase> {};

TEST_P(AltTriggerChoiceTest, PicksTheWayTheSessionOffers) {
  const ChoiceCase& c = GetParam();
  const AltTriggerChoice choice = choose_alt_trigger(c.facts);
  EXPECT_EQ(choice.kind, c.kind);
  if (c.why_part.empty()) {
    EXPECT_EQ(choice.why, "");
  } else {
    EXPECT_NE(choice.why.find(c.why_part), std::string::npos) << choice.why;
  }
}

INSTANTIATE_TEST_SUITE_P(Sessions, AltTriggerChoiceTest, testing::ValuesIn(kChoices), [](const auto& info) {
  std::string name;
  for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
});

TEST(KwinVersion, FromSupportInformation) {
  const struct {
    const char* text;
    int major;
  } cases[] = {
      {"Version\n=======\nKWin version: 5.27.5\nQt Version: 5.15.8\n", 5},
      {"Version\n=======\nKWin version: 6.3.6\nQt Version: 6.8.2\n", 6},
      {"KWin version:  10.0.1", 10},
      {"Qt Version: 6.8.2\n", 0},
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(kwin_major_version_from_support_information(QString::fromUtf8(c.text)), c.major) << c.text;
}

TEST(AltTriggerName, ForcedByName) {
  EXPECT_EQ(alt_trigger_kind_from_name(QStringLiteral("portal")), Kind::GlobalShortcutsPortal);
  EXPECT_EQ(alt_trigger_kind_from_name(QStringLiteral("kwinrc")), Kind::ModifierOnlyShortcuts);
  EXPECT_EQ(alt_trigger_kind_from_name(QStringLiteral("none")), Kind::None);
  EXPECT_EQ(alt_trigger_kind_from_name(QStringLiteral("")), std::nullopt);
  EXPECT_EQ(alt_trigger_kind_from_name(QStringLiteral("Portal")), std::nullopt);
  for (const Kind kind : {Kind::None, Kind::ModifierOnlyShortcuts, Kind::GlobalShortcutsPortal})
    EXPECT_EQ(alt_trigger_kind_from_name(QString::fromLatin1(alt_trigger_name(kind))), kind);
}

TEST(PortalPaths, FromTheUniqueNameAndTheToken) {
  const struct {
    const char* unique_name;
    const char* token;
    const char* request;
    const char* session;
  } cases[] = {
      {":1.42", "abc", "/org/freedesktop/portal/desktop/request/1_42/abc", "/org/freedesktop/portal/desktop/session/1_42/abc"},
      {":1.1234.5", "velmorix1_ff", "/org/freedesktop/portal/desktop/request/1_1234_5/velmorix1_ff",
       "/org/freedesktop/portal/desktop/session/1_1234_5/velmorix1_ff"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(portal::request_path(QString::fromLatin1(c.unique_name), QString::fromLatin1(c.token)), QLatin1String(c.request));
    EXPECT_EQ(portal::session_path(QString::fromLatin1(c.unique_name), QString::fromLatin1(c.token)), QLatin1String(c.session));
  }
}

TEST(PortalTokens, ValidPathElementsNeverTheSame) {
  const QString first = portal::new_token();
  const QString second = portal::new_token();
  const QRegularExpression element(QStringLiteral("^[A-Za-z0-9_]+$"));
  EXPECT_TRUE(element.match(first).hasMatch()) << first.toStdString();
  EXPECT_TRUE(element.match(second).hasMatch()) << second.toStdString();
  EXPECT_NE(first, second);
}

TEST(PortalTrigger, WhichDescriptionsAreAlt) {
  const struct {
    const char* description;
    bool alt;
  } cases[] = {
      {"Alt", true},       {"alt", true},         {"Alt_L", true},  {"Alt_R", true},   {"Meta+A, Alt", true},
      {" Alt ", true},     {"", false},           {"Meta+A", false}, {"Alt+A", false}, {"Ctrl+Alt", false},
      {"Altgr", false},    {"AltGr", false},
  };
  for (const auto& c : cases) EXPECT_EQ(portal::trigger_is_alt(QString::fromUtf8(c.description)), c.alt) << c.description;
}

}  // namespace
