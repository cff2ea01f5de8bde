// Which source the screen, the pointer, the trigger and the clipboard come from, chosen once
// at start-up from what the session offers: an X11 session's X server, KDE Plasma's KWin in a
// Wayland session, or GNOME's mutter in one. VELMORIX_SESSION=x11, =kwin or =mutter forces one
// (for tests and bug reports).
#pragma once

#include <memory>
#include <string>

#include "platform/qt/SessionSource.h"
#include "platform/qt/X11Display.h"

enum class SessionKind { X11, KWin, Mutter, OtherWayland };

// What the environment says: the forced source, else the session type, the Wayland display and
// whether KWin or mutter's screen cast answers on the session bus (asked only in a Wayland
// session).
struct SessionFacts {
  std::string forced;        // VELMORIX_SESSION
  std::string session_type;  // XDG_SESSION_TYPE
  bool wayland_display = false;
  bool kwin_on_bus = false;
  bool mutter_on_bus = false;
  bool gnome_desktop = false;  // XDG_CURRENT_DESKTOP names GNOME
};
SessionKind session_kind(const SessionFacts& facts);
// Whether the session is a Wayland one (the program's window then lives in XWayland), whichever
// source is forced.
bool wayland_session(const SessionFacts& facts);
SessionFacts session_facts();

// The source for the session that `facts` tell of. `owns_name`: this instance owns the
// program's D-Bus name (the desktop's trigger is set up only then). `notice` tells what the
// program could not get.
std::unique_ptr<SessionSource> choose_session_source(X11Display& x11, const SessionFacts& facts, bool owns_name,
                                                     std::string& notice);
