#include "platform/qt/QtClipboard.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/qt/ClipboardManagerHint.h"

namespace {

// X grants the clipboard to the claim with the latest time, and Qt stamps its claim with the
// time of the last X event it has seen: after a blocking wait that time is old, and a claim
// another program made meanwhile (a clipboard manager refilling the emptied clipboard) would
// win. Handling the pending X events brings Qt's time up to date. No tick and no click runs
// here: timers and user input stay queued, as during any wait.
void catch_up_with_the_x_server() {
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::X11ExcludeTimers);
}

}  // namespace

bool QtClipboard::picture(TBitmap& picture) {
  // While this program owns the clipboard, this is the picture it stored, shared, not copied.
  const QImage image = QGuiApplication::clipboard()->image();
  if (image.isNull()) return false;
  copy_into(image, picture);
  return true;
}

bool QtClipboard::set_picture(const TBitmap& picture, ClipboardPicture kind) {
  QImage image = pictures_.take(picture.Width(), picture.Height());
  if (!picture.Empty() && image.isNull()) return false;  // no memory for it
  copy_into(picture, image);
  catch_up_with_the_x_server();
  auto* data = new QMimeData;  // the clipboard takes it
  data->setImageData(image);
  if (kind == ClipboardPicture::Transient) data->setData(kClipboardManagerHint, kClipboardManagerSecret);
  QGuiApplication::clipboard()->setMimeData(data);
  return QGuiApplication::clipboard()->ownsClipboard();
}
