#include "platform/qt/QtConnection.h"

#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>
#include <xcb/xcb.h>

#include <cstdlib>

void configure_qt_for_x11() {
  // The capture reads the X root window, so the program runs on X11 only, also under Wayland
  // (through Xwayland).
  qputenv("QT_QPA_PLATFORM", "xcb");
  // Qt's window buffer in shared memory makes it wait for the X server before every repaint:
  // a round trip, and two thread wake-ups, at each 300 ms tick for a lamp of 89 x 3 pixels.
  // Sent over the connection, the small repaints of an idle window cost less. (The screen
  // grab keeps its own shared memory.)
  qputenv("QT_XCB_NO_MITSHM", "1");
  // The window needs clicks and nothing of XInput2 (touch, tablets, smooth scrolling), and Qt's
  // XInput2 code has crashed (Qt 6.8) when XWayland added an input device while the program
  // ran: Qt takes the core X events instead.
  qputenv("QT_XCB_NO_XI2", "1");
}

void flush_qt_connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->connection()) return;
  xcb_connection_t* connection = x11->connection();
  // A round trip: the reply comes only after the server has handled every earlier request.
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

void set_window_takes_clicks(WId window, bool takes_clicks) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->display()) return;
  Display* display = x11->display();
  // No region at all means the window's whole shape again.
  const XserverRegion region = takes_clicks ? None : XFixesCreateRegion(display, nullptr, 0);
  XFixesSetWindowShapeRegion(display, Window(window), ShapeInput, 0, 0, region);
  if (region != None) XFixesDestroyRegion(display, region);
  XFlush(display);
}
