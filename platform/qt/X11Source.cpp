#include "platform/qt/X11Source.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <cstdio>

#include "platform/qt/QtConnection.h"

namespace {

// Qt gives positions in its own scaled coordinates when a screen's device pixel ratio is not 1
// (QT_SCALE_FACTOR, Xft.dpi).
bool qt_scales_a_screen() {
  for (const QScreen* screen : QGuiApplication::screens())
    if (screen->devicePixelRatio() != 1.0) return true;
  return false;
}

}  // namespace

X11Source::X11Source(X11Display& x11, AltClaim alt_claim) : x11_(x11), alt_claim_(alt_claim) {
  follow_screen_size();
  // A second after the start the window is up; a capture that comes earlier makes its
  // memory itself.
  QTimer::singleShot(1000, &screen_watch_, [this] { prepare_first_capture(); });
}

// Fresh memory costs tens of microseconds a page on a virtual machine: made ready while the
// program waits, the first [Alt] does not pay for it. It is what every capture keeps anyway.
void X11Source::prepare_first_capture() {
  const TPoint size = x11_.screen_size();
  x11_.prepare_grab();
  clipboard_.prepare(size.x, size.y);
}

void X11Source::follow_screen_size() {
  // X11Display reads the root window's size anew; the swatch then reads the new area at once.
  const auto refresh = [this] { x11_.screen_size(); };
  const auto watch = [this, refresh](QScreen* screen) {
    QObject::connect(screen, &QScreen::geometryChanged, &screen_watch_, refresh);
  };
  for (QScreen* screen : QGuiApplication::screens()) watch(screen);
  QObject::connect(qGuiApp, &QGuiApplication::screenAdded, &screen_watch_, [watch, refresh](QScreen* screen) {
    watch(screen);
    refresh();
  });
  QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, &screen_watch_, refresh);
}

TPoint X11Source::pointer() {
  // Asked on the program's own connection, the keyboard with it, rather than through Qt,
  // whose reply reaches this thread by way of its event thread: fewer wake-ups at each tick.
  // Where Qt scales a screen, only Qt's answer is in the coordinates the program works in.
  const std::optional<TPoint> physical = x11_.pointer();
  if (physical && !qt_scales_a_screen()) return *physical;
  const QPoint position = QCursor::pos();
  return {position.x(), position.y()};
}

void X11Source::claim_alt_press() {
  // Another key pressed while [Alt] is down makes its release the end of a shortcut, not a
  // lone [Alt] that enters the menu bar of the application the user works in. A key bound
  // to no keysym types nothing and is no shortcut anywhere: Qt delivers it with no key and
  // no text, GDK with keyval 0, and the menu bars of Qt, Firefox and LibreOffice take any
  // other key between the press and the release of [Alt] as the end of a lone [Alt].
  if (alt_claim_ != AltClaim::ByUnboundKey || x11_.tap_unbound_key() || claim_failure_told_) return;
  std::fprintf(stderr,
               "velmorix: cannot send the key that keeps [Alt] from the application in front "
               "(no XTEST, or no key code free of keysyms); its menu bar may open at a capture.\n");
  claim_failure_told_ = true;
}

ScreenGrab X11Source::grab_screen(TBitmap& screen) {
  // The window was hidden through Qt's own connection: make sure the server has unmapped it
  // before this connection reads the screen.
  flush_qt_connection();
  x11_.sync();
  const TPoint size = x11_.screen_size();
  if (size.x <= 0 || size.y <= 0) return {};
  screen.SetSize(size.x, size.y);
  screen.BitsPerPixel = 32;
  return {x11_.grab_screen(screen.ScanLine(0), size.x), {}};
}
