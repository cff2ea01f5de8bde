// ScreenshotPortal: one picture of the screen through the Screenshot portal, the last way to
// the screen when neither the desktop's own interface nor the ScreenCast portal gives it.
//
// interactive false: GNOME asks once whether the program may take screenshots and remembers
// the answer per application id (registered first, see PortalCommon.h). It saves the picture as
// a file (in Pictures) and answers with its URI: the program reads it and deletes it, so that
// no stray screenshot is left. Only a regular local file is read and deleted: a link under the
// name is neither followed nor removed, whatever else is there is left alone.
#pragma once

#include "platform/qt/portal/PortalRequest.h"

#include <QDBusConnection>
#include <QImage>
#include <QString>

#include <string>

struct PortalScreenshot {
  QImage picture;   // null when there is none
  std::string why;  // for the user (Japanese; PortalMessages.h) when there is no picture
  QString detail;   // the D-Bus error or the file's trouble, for a log
};

PortalScreenshot take_portal_screenshot(QDBusConnection bus, PortalTimeouts timeouts = {});

// The picture file the portal named by `uri`: read, then deleted. Empty with `detail` set when
// the URI names no local regular file (a link is not followed) or it cannot be read; such a
// name is not deleted.
QByteArray take_portal_file(const QString& uri, QString& detail);
