#include "platform/qt/QtConnection.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

void flush_qt_connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->connection()) return;
  xcb_connection_t* connection = x11->connection();
  // A round trip: the reply comes only after the server has handled every earlier request.
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}
