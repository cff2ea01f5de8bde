// Which source a Linux session gets: the X server, KWin, or mutter (with the portals behind it),
// from what the environment and the session bus say.
#include <gtest/gtest.h>

#include "platform/qt/SessionChoice.h"

namespace {

TEST(SessionChoice, TheSessionDecidesUnlessASourceIsForced) {
  struct Case {
    const char* name;
    SessionFacts facts;
    SessionKind kind;
  };
  const auto facts = [](std::string forced, std::string type, bool display, bool kwin, bool mutter, bool gnome) {
    SessionFacts result;
    result.forced = forced;
    result.session_type = type;
    result.wayland_display = display;
    result.kwin_on_bus = kwin;
    result.mutter_on_bus = mutter;
    result.gnome_desktop = gnome;
    return result;
  };
  const Case cases[] = {
      {"an X11 session", facts("", "x11", false, false, false, false), SessionKind::X11},
      {"GNOME on X11", facts("", "x11", false, false, true, true), SessionKind::X11},
      {"Plasma on Wayland", facts("", "wayland", true, true, false, false), SessionKind::KWin},
      {"GNOME on Wayland", facts("", "wayland", true, false, true, true), SessionKind::Mutter},
      {"GNOME without mutter's screen cast: the portals", facts("", "wayland", true, false, false, true),
       SessionKind::Mutter},
      {"mutter without GNOME's name", facts("", "wayland", true, false, true, false), SessionKind::Mutter},
      {"another Wayland desktop", facts("", "wayland", true, false, false, false), SessionKind::OtherWayland},
      {"no session type, a Wayland display", facts("", "", true, false, true, true), SessionKind::Mutter},
      {"forced X11 on GNOME", facts("x11", "wayland", true, false, true, true), SessionKind::X11},
      {"forced mutter", facts("mutter", "x11", false, false, false, false), SessionKind::Mutter},
      {"forced KWin", facts("kwin", "wayland", true, false, true, true), SessionKind::KWin},
  };
  for (const Case& c : cases) EXPECT_EQ(session_kind(c.facts), c.kind) << c.name;
}

// The session's own type, which a forced source does not change: it decides whether a key may
// be sent to the application in front and whether GNOME's capture key is offered.
TEST(SessionChoice, AWaylandSessionIsOneWhateverSourceIsForced) {
  struct Case {
    const char* forced;
    const char* session_type;
    bool wayland_display;
    bool wayland;
  };
  const Case cases[] = {{"", "x11", false, false},     {"", "wayland", true, true},   {"", "", true, true},
                        {"", "", false, false},        {"x11", "wayland", true, true}, {"mutter", "x11", false, false},
                        {"", "x11", true, false},      {"", "tty", false, false}};
  for (const Case& c : cases) {
    SessionFacts facts;
    facts.forced = c.forced;
    facts.session_type = c.session_type;
    facts.wayland_display = c.wayland_display;
    EXPECT_EQ(wayland_session(facts), c.wayland) << c.forced << " " << c.session_type << " " << c.wayland_display;
  }
}

}  // namespace
