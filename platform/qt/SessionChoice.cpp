#include "platform/qt/SessionChoice.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <cstdlib>

#include "platform/qt/KWinSource.h"
#include "platform/qt/MutterSource.h"
#include "platform/qt/PortalGrab.h"
#include "platform/qt/portal/PortalCommon.h"
#include "platform/qt/X11Source.h"

namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

SessionKind session_kind(const SessionFacts& facts) {
  if (facts.forced == "x11") return SessionKind::X11;
  if (facts.forced == "kwin") return SessionKind::KWin;
  if (facts.forced == "mutter") return SessionKind::Mutter;
  if (!wayland_session(facts)) return SessionKind::X11;
  if (facts.kwin_on_bus) return SessionKind::KWin;
  // GNOME without mutter's screen cast on the bus still has the portals.
  return facts.mutter_on_bus || facts.gnome_desktop ? SessionKind::Mutter : SessionKind::OtherWayland;
}

bool wayland_session(const SessionFacts& facts) {
  return facts.session_type == "wayland" || (facts.session_type.empty() && facts.wayland_display);
}

SessionFacts session_facts() {
  SessionFacts facts;
  facts.forced = environment("VELMORIX_SESSION");
  facts.session_type = environment("XDG_SESSION_TYPE");
  facts.wayland_display = !environment("WAYLAND_DISPLAY").empty();
  facts.gnome_desktop = QString::fromStdString(environment("XDG_CURRENT_DESKTOP"))
                            .split(QLatin1Char(':'))
                            .contains(QLatin1String("GNOME"), Qt::CaseInsensitive);
  const bool wayland = facts.session_type == "wayland" || facts.wayland_display;
  if (facts.forced.empty() && wayland) {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    facts.kwin_on_bus = bus.isConnected() && bus.interface()->isServiceRegistered(QStringLiteral("org.kde.KWin"));
    facts.mutter_on_bus =
        bus.isConnected() && bus.interface()->isServiceRegistered(QLatin1String(MutterScreenCast::kService));
  }
  return facts;
}

std::unique_ptr<SessionSource> choose_session_source(X11Display& x11, const SessionFacts& facts, bool owns_name,
                                                     std::string& notice) {
  if (!facts.forced.empty() && facts.forced != "x11" && facts.forced != "kwin" && facts.forced != "mutter")
    notice = "VELMORIX_SESSION=" + facts.forced + " is not known (x11, kwin or mutter); the session decides.";
  switch (session_kind(facts)) {
    case SessionKind::X11:
      break;
    case SessionKind::KWin:
      return std::make_unique<KWinSource>(x11, owns_name);
    case SessionKind::Mutter: {
      auto source = std::make_unique<MutterSource>(x11);
      source->set_fallback({[](TBitmap& screen, std::optional<TPoint>& pointer, std::optional<TIcon>& cursor) {
        return grab_through_portals(portal::session_connection(), screen, pointer, cursor);
      }});
      return source;
    }
    case SessionKind::OtherWayland:
      notice = "このWaylandデスクトップでは、他のアプリケーションのウィンドウが画面の画像に写らないことがあります"
               "（Waylandで対応しているのはKDE PlasmaとGNOMEです）。";
      break;
  }
  // The key that claims [Alt] for the program reaches the application in front only where
  // the X server is the session's own.
  return std::make_unique<X11Source>(
      x11, wayland_session(facts) ? X11Source::AltClaim::None : X11Source::AltClaim::ByUnboundKey);
}
