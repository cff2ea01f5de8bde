// velmorix_portal_probe: the screen through the desktop's portals alone, for trying them on a
// real desktop (platform/qt/portal/README.md).
//
//   velmorix_portal_probe screencast [DIALOG_MS]   opens the ScreenCast portal's session and
//                                                  prints its streams and PipeWire descriptor
//   velmorix_portal_probe screenshot [DIALOG_MS]   takes a picture through the Screenshot portal
//                                                  and prints its size
//
// DIALOG_MS: how long a dialog may wait for the user (default 120000). Exit 0 on success, 1
// with the user's message and the detail otherwise. The restore token is never printed.
#include <QCoreApplication>
#include <QDBusConnection>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/qt/portal/PortalCommon.h"
#include "platform/qt/portal/ScreenCastPortal.h"
#include "platform/qt/portal/ScreenshotPortal.h"

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const std::string what = argc > 1 ? argv[1] : "";
  PortalTimeouts timeouts;
  if (argc > 2) timeouts.dialog_ms = std::atoi(argv[2]);
  QDBusConnection bus = portal::session_connection();
  if (what == "screencast") {
    ScreenCastPortal cast(bus, timeouts);
    if (!cast.open()) {
      std::printf("screencast failed: %s\n%s\n", cast.detail().toUtf8().constData(), cast.why().c_str());
      return 1;
    }
    std::printf("screencast: PipeWire descriptor %d\n", cast.pipewire_fd().fileDescriptor());
    for (const ScreenCastStream& stream : cast.streams())
      std::printf("stream: node %u at %d,%d size %dx%d\n", stream.node_id, stream.position.x(), stream.position.y(),
                  stream.size.width(), stream.size.height());
    return 0;
  }
  if (what == "screenshot") {
    const PortalScreenshot shot = take_portal_screenshot(bus, timeouts);
    if (shot.picture.isNull()) {
      std::printf("screenshot failed: %s\n%s\n", shot.detail.toUtf8().constData(), shot.why.c_str());
      return 1;
    }
    std::printf("screenshot: %dx%d\n", shot.picture.width(), shot.picture.height());
    return 0;
  }
  std::fprintf(stderr, "usage: velmorix_portal_probe screencast|screenshot [DIALOG_MS]\n");
  return 2;
}
