// What the X11 clipboard is given (QtClipboard): the picture, and for the screen's picture, a
// step of the capture, KDE's mark that keeps it out of Klipper's history. Qt's offscreen
// platform keeps the clipboard inside the process, where the test reads it back.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <memory>

#include "platform/qt/QtClipboard.h"

namespace {

QGuiApplication& offscreen_application() {
  static int argc = 1;
  static char name[] = "velmorix_qt_tests";
  static char* argv[] = {name, nullptr};
  static std::unique_ptr<QGuiApplication> application = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(argc, argv);
  }();
  return *application;
}

TEST(QtClipboardMark, OnlyTheTransientPictureCarriesTheClipboardManagersMark) {
  offscreen_application();
  struct Case {
    const char* name;
    ClipboardPicture kind;
    bool marked;
  };
  const Case kCases[] = {{"transient", ClipboardPicture::Transient, true},
                         {"finished", ClipboardPicture::Finished, false}};
  QtClipboard clipboard;
  TBitmap picture(6, 4);
  picture.Canvas().FillRect({0, 0, 6, 4}, RGB(10, 200, 30));
  picture.SetPixel(2, 1, RGB(250, 0, 0));
  for (const Case& each : kCases) {
    SCOPED_TRACE(each.name);
    clipboard.set_picture(picture, each.kind);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->hasFormat("x-kde-passwordManagerHint"), each.marked);
    if (each.marked) {
      EXPECT_EQ(data->data("x-kde-passwordManagerHint"), QByteArray("secret"));
    }
    const QImage image = qvariant_cast<QImage>(data->imageData());
    ASSERT_EQ(image.size(), QSize(6, 4));
    EXPECT_EQ(image.pixel(2, 1) & 0xFFFFFFu, 0xFA0000u);
    EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFFu, 0x0AC81Eu);
  }
}

}  // namespace
