// velmorix_kwin_probe: tries the KWin classes against the KWin of the session.
//
//   velmorix_kwin_probe version
//   velmorix_kwin_probe grab out.png                  the whole workspace
//   velmorix_kwin_probe area X Y W H out.png [cursor] a small area, with the cursor if asked
//   velmorix_kwin_probe cursor out.png [X Y]          the cursor's picture at the pointer (or X Y)
//   velmorix_kwin_probe pointer SECONDS               each position KWin reports, one a line
//   velmorix_kwin_probe pixels SECONDS                the colour under the pointer, each tick
//
// Exits with 0 when the request gave what it asked for; prints the failure text otherwise.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/qt/kwin/KWinPointer.h"
#include "platform/qt/kwin/KWinScreenShot.h"
#include "platform/qt/kwin/PixelCache.h"

namespace {

int fail(const std::string& text) {
  std::fprintf(stderr, "failed: %s\n", text.c_str());
  return 1;
}

// Runs the event loop for `seconds`, calling `tick` every 50 ms.
void run_for(QCoreApplication& app, double seconds, const std::function<void()>& tick) {
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, tick);
  ticker.start(50);
  QTimer::singleShot(int(seconds * 1000), &app, &QCoreApplication::quit);
  app.exec();
}

std::optional<TPoint> first_position(QCoreApplication& app, KWinPointer& pointer) {
  QElapsedTimer clock;
  clock.start();
  while (!pointer.position() && clock.elapsed() < 3000) app.processEvents(QEventLoop::WaitForMoreEvents, 100);
  return pointer.position();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (args.isEmpty()) {
    std::fprintf(stderr, "usage: velmorix_kwin_probe version|grab|area|cursor|pointer|pixels ...\n");
    return 2;
  }
  const QString command = args[0];
  KWinScreenShot shot;

  if (command == QLatin1String("version")) {
    const auto version = shot.version();
    if (!version) return fail(shot.last_failure());
    std::printf("ScreenShot2 version %u\n", *version);
    return 0;
  }
  if (command == QLatin1String("grab") && args.size() == 2) {
    TBitmap screen;
    const ScreenGrab grab = shot.grab_workspace(screen);
    if (!grab.grabbed) return fail(grab.failure);
    QImage image(screen.Width(), screen.Height(), QImage::Format_RGB32);
    for (int y = 0; y < screen.Height(); ++y)
      std::memcpy(image.scanLine(y), screen.ScanLine(y), std::size_t(screen.Width()) * 4);
    if (!image.save(args[1])) return fail("cannot write " + args[1].toStdString());
    std::printf("workspace %d x %d\n", screen.Width(), screen.Height());
    return 0;
  }
  if (command == QLatin1String("area") && args.size() >= 6) {
    const QImage image = shot.grab_area(args[1].toInt(), args[2].toInt(), args[3].toInt(), args[4].toInt(),
                                        args.size() > 6 && args[6] == QLatin1String("cursor"));
    if (image.isNull()) return fail(shot.last_failure());
    if (!image.save(args[5])) return fail("cannot write " + args[5].toStdString());
    std::printf("area %d x %d format %d\n", image.width(), image.height(), int(image.format()));
    return 0;
  }
  if (command == QLatin1String("cursor") && (args.size() == 2 || args.size() == 4)) {
    TPoint at;
    if (args.size() == 4) {
      at = TPoint{args[2].toInt(), args[3].toInt()};
    } else {
      KWinPointer pointer;
      if (!pointer.start()) return fail(pointer.failure());
      const auto position = first_position(app, pointer);
      if (!position) return fail("KWin reported no pointer position");
      at = *position;
    }
    const auto icon = shot.cursor_picture(at);
    if (!icon) return fail(shot.last_failure().empty() ? "no cursor shows" : shot.last_failure());
    QImage image(icon->Width(), icon->Height(), QImage::Format_ARGB32);
    for (int y = 0; y < icon->Height(); ++y)
      for (int x = 0; x < icon->Width(); ++x) image.setPixel(x, y, icon->Argb(x, y));
    if (!image.save(args[1])) return fail("cannot write " + args[1].toStdString());
    std::printf("cursor at %d,%d: %d x %d\n", at.x, at.y, icon->Width(), icon->Height());
    return 0;
  }
  if (command == QLatin1String("pointer") && args.size() == 2) {
    KWinPointer pointer;
    if (!pointer.start()) return fail(pointer.failure());
    std::printf("script %s\n", qPrintable(pointer.plugin_name()));
    std::fflush(stdout);
    std::optional<TPoint> shown;
    run_for(app, args[1].toDouble(), [&] {
      if (pointer.position() != shown) {
        shown = pointer.position();
        std::printf("pointer %d %d\n", shown->x, shown->y);
        std::fflush(stdout);
      }
    });
    pointer.stop();
    return shown ? 0 : fail("KWin reported no pointer position");
  }
  if (command == QLatin1String("pixels") && args.size() == 2) {
    KWinPointer pointer;
    if (!pointer.start()) return fail(pointer.failure());
    PixelCache cache([&](const TRect& area, std::vector<TColor>& colors) {
      const QImage image = shot.grab_area(area.Left, area.Top, area.Width(), area.Height(), false)
                               .scaled(area.Width(), area.Height())
                               .convertToFormat(QImage::Format_RGB32);
      if (image.isNull()) return false;
      colors.clear();
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
          const QRgb rgb = image.pixel(x, y);
          colors.push_back(RGB(qRed(rgb), qGreen(rgb), qBlue(rgb)));
        }
      return true;
    });
    TBitmap screen;
    const ScreenGrab grab = shot.grab_workspace(screen);
    if (!grab.grabbed) return fail(grab.failure);
    cache.set_screen(TRect{0, 0, screen.Width(), screen.Height()});
    TColor shown = CLR_INVALID;
    run_for(app, args[1].toDouble(), [&] {
      cache.new_tick();
      if (!pointer.position()) return;
      const TColor color = cache.pixel(pointer.position()->x, pointer.position()->y);
      if (color != shown) {
        shown = color;
        std::printf("pixel at %d,%d: %06X (%d requests)\n", pointer.position()->x, pointer.position()->y,
                    unsigned(color), cache.requests());
        std::fflush(stdout);
      }
    });
    std::printf("requests %d\n", cache.requests());
    return 0;
  }
  std::fprintf(stderr, "unknown command or arguments\n");
  return 2;
}
