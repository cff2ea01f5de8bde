// Tries mutter's screen from the command line: grabs the whole screen and writes it and the
// cursor's picture as PNG files, and tells the pointer, the hotspot and how long it took.
//
// usage: velmorix_mutter_probe [SCREEN.png [CURSOR.png]] [--repeat N]
//        velmorix_mutter_probe --watch SECONDS [--every MS]   the stream between captures (a frame
//        every MS at rest), every 5 s told
// (with more than 5 rounds, every 20th and the last are told, with the resident memory)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>

#include <cstdio>
#include <cstring>

#include "platform/qt/mutter/MutterScreen.h"
#include "platform/qt/mutter/MutterWatch.h"

namespace {

QImage image_of(const TBitmap& bitmap) {
  QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
  for (int y = 0; y < bitmap.Height(); ++y)
    std::memcpy(image.scanLine(y), bitmap.ScanLine(y), std::size_t(bitmap.Width()) * 4);
  return image;
}

QImage image_of(const TIcon& icon) {
  QImage image(icon.Width(), icon.Height(), QImage::Format_ARGB32);
  for (int y = 0; y < icon.Height(); ++y)
    for (int x = 0; x < icon.Width(); ++x) image.setPixel(x, y, icon.Argb(x, y));
  return image;
}

// The resident memory of this process, from /proc.
double resident_mib() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return 0;
  char line[256];
  double kib = 0;
  while (std::fgets(line, sizeof line, status))
    if (std::sscanf(line, "VmRSS: %lf", &kib) == 1) break;
  std::fclose(status);
  return kib / 1024;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const char* screen_file = nullptr;
  const char* cursor_file = nullptr;
  int repeat = 1;
  int watch_seconds = 0, sample_every_ms = 0;
  for (int index = 1; index < argc; ++index) {
    if (!std::strcmp(argv[index], "--watch") && index + 1 < argc)
      watch_seconds = std::atoi(argv[++index]);
    else if (!std::strcmp(argv[index], "--every") && index + 1 < argc)
      sample_every_ms = std::atoi(argv[++index]);
    else if (!std::strcmp(argv[index], "--repeat") && index + 1 < argc)
      repeat = std::atoi(argv[++index]);
    else if (!screen_file)
      screen_file = argv[index];
    else
      cursor_file = argv[index];
  }
  MutterScreen mutter;
  // Qt hands on the bus's signals only once the event loop has run.
  QCoreApplication::processEvents();
  if (watch_seconds > 0) {
    // The stream kept between captures, asked at every tick as the program asks it.
    MutterWatch watch(QDBusConnection::sessionBus(), sample_every_ms);
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { watch.want(); });
    tick.start(300);
    QTimer report;
    QObject::connect(&report, &QTimer::timeout, [&] {
      const auto pointer = watch.pointer();
      std::printf("resident %.1f MiB, %s, %ld frames, %ld buffers, pointer %d,%d, colour there %06x %s\n",
                  resident_mib(), watch.running() ? "running" : "stopped", watch.frames(), watch.buffers(),
                  pointer ? pointer->x : -1, pointer ? pointer->y : -1,
                  pointer ? watch.pixel(pointer->x, pointer->y) : 0u, watch.failure().c_str());
      std::fflush(stdout);
    });
    report.start(5000);
    QTimer::singleShot(watch_seconds * 1000, &app, &QCoreApplication::quit);
    return app.exec();
  }
  TBitmap screen;
  for (int round = 0; round < repeat; ++round) {
    QElapsedTimer clock;
    clock.start();
    const MutterScreen::Outcome outcome = mutter.grab(screen);
    const double milliseconds = clock.nsecsElapsed() / 1e6;
    if (outcome != MutterScreen::Outcome::Grabbed) {
      std::printf("no grab (%s): %s\n",
                  outcome == MutterScreen::Outcome::Missing   ? "missing"
                  : outcome == MutterScreen::Outcome::Refused ? "refused"
                                                              : "failed",
                  mutter.failure().c_str());
      return 1;
    }
    const auto pointer = mutter.pointer();
    const auto picture = mutter.cursor_picture();
    if (repeat > 5 && round % 20 != 0 && round != repeat - 1) continue;
    std::printf("resident %.1f MiB, ", resident_mib());
    std::printf("grab %.1f ms: %dx%d, pointer %s%d,%d, cursor %dx%d hotspot %d,%d\n", milliseconds, screen.Width(),
                screen.Height(), pointer ? "" : "(none) ", pointer ? pointer->x : 0, pointer ? pointer->y : 0,
                picture ? picture->Width() : -1, picture ? picture->Height() : -1, mutter.cursor_hotspot().x,
                mutter.cursor_hotspot().y);
  }
  if (screen_file) image_of(screen).save(QString::fromLocal8Bit(screen_file));
  if (cursor_file && mutter.cursor_picture()) image_of(*mutter.cursor_picture()).save(QString::fromLocal8Bit(cursor_file));
  return 0;
}
