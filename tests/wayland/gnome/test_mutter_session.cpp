// mutter's screen and pointer in a real headless GNOME session (mutter --headless with a virtual
// monitor, pipewire, wireplumber; tests/wayland/gnome/mutter-session.sh starts one, and
// the input tool puts the pointer at (300, 200) first): the grab shows a window of the
// test's own where it is, with the pointer and the cursor's picture from the same frames; the
// stream kept between captures tells the pointer and the colours; MutterSource answers the
// grabbed frame's pointer to the tick of the capture, and where the pointer is now after it
// (seen at once where it moved over an X window).
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include <functional>

#include "platform/qt/MutterSource.h"
#include "platform/qt/mutter/MutterScreen.h"
#include "platform/qt/mutter/MutterWatch.h"

namespace {

// Where the input tool left the pointer, in the virtual monitor's coordinates.
constexpr TPoint kPointer{300, 200};
constexpr TColor kWindowColour = RGB(255, 0, 0);

// Runs the program's events until `done` holds or `milliseconds` passed.
bool run_events_until(const std::function<bool()>& done, int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < milliseconds) QApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

// A plain red window of the test's own (an X11 window through XWayland, as the program's is).
class RedWindow {
 public:
  RedWindow() {
    window_.setWindowTitle(QStringLiteral("velmorix mutter test"));
    window_.setStyleSheet(QStringLiteral("background: #ff0000"));
    window_.setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::red);
    window_.setPalette(palette);
    window_.resize(240, 160);
    window_.show();
    run_events_until([this] { return window_.isVisible(); }, 2000);
    // mutter maps, places and draws it in its next frames.
    run_events_until([] { return false; }, 1000);
  }
  // The middle of the window in the desktop's coordinates.
  TPoint middle() const {
    const QPoint point = window_.mapToGlobal(QPoint(window_.width() / 2, window_.height() / 2));
    return {point.x(), point.y()};
  }

 private:
  QWidget window_;
};

TColor colour_at(const TBitmap& screen, TPoint at) {
  const std::uint32_t word = screen.ScanLine(at.y)[at.x];
  return RGB(word >> 16 & 0xFF, word >> 8 & 0xFF, word & 0xFF);
}

class MutterSession : public testing::Test {
 protected:
  void SetUp() override { QApplication::processEvents(); }  // Qt hands on D-Bus signals from now on
};

TEST_F(MutterSession, TheGrabShowsTheScreenWithThePointerAndTheCursorOfTheSameFrames) {
  RedWindow window;
  MutterScreen mutter;
  TBitmap screen;

  ASSERT_EQ(mutter.grab(screen), MutterScreen::Outcome::Grabbed) << mutter.failure();

  EXPECT_EQ(screen.Width(), 1280);
  EXPECT_EQ(screen.Height(), 1024);
  EXPECT_EQ(colour_at(screen, window.middle()), kWindowColour);
  // The frame has no cursor drawn in: where the pointer is, the background is.
  EXPECT_NE(colour_at(screen, kPointer), RGB(0, 0, 0));
  ASSERT_TRUE(mutter.pointer());
  EXPECT_EQ(*mutter.pointer(), kPointer);
  ASSERT_TRUE(mutter.cursor_picture());
  const TIcon cursor = *mutter.cursor_picture();  // a copy: the optional is a temporary
  ASSERT_FALSE(cursor.Empty());
  EXPECT_LE(cursor.Width(), 384);
  const TPoint hotspot = mutter.cursor_hotspot();
  EXPECT_TRUE(hotspot.x >= 0 && hotspot.x < cursor.Width() && hotspot.y >= 0 && hotspot.y < cursor.Height());
  int opaque = 0;
  for (int y = 0; y < cursor.Height(); ++y)
    for (int x = 0; x < cursor.Width(); ++x) opaque += cursor.Argb(x, y) >> 24 == 0xFF;
  EXPECT_GT(opaque, 20);  // an arrow, not an empty square
}

// A small window that changes its colour every 300 ms, as the program's lamp does.
class BlinkingLamp {
 public:
  BlinkingLamp() {
    lamp_.setWindowTitle(QStringLiteral("velmorix mutter test lamp"));
    lamp_.setAutoFillBackground(true);
    lamp_.resize(40, 40);
    lamp_.show();
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      lit_ = !lit_;
      QPalette palette;
      palette.setColor(QPalette::Window, lit_ ? Qt::yellow : Qt::darkYellow);
      lamp_.setPalette(palette);
      lamp_.update();
    });
    timer_.start(300);
  }

 private:
  QWidget lamp_;
  QTimer timer_;
  bool lit_ = false;
};

TEST_F(MutterSession, TheStreamBetweenCapturesTellsThePointerAndTheColours) {
  RedWindow window;
  BlinkingLamp lamp;
  MutterWatch watch;
  watch.want();
  ASSERT_TRUE(watch.running()) << watch.failure();
  ASSERT_TRUE(run_events_until([&] { return watch.frames() > 0 && watch.pointer(); }, 5000));
  EXPECT_EQ(*watch.pointer(), kPointer);
  // Without asking, no more frames while the lamp blinks: both buffers are the program's, mutter
  // fills none.
  run_events_until([] { return false; }, 2500);
  const long frames = watch.frames();
  run_events_until([] { return false; }, 2500);
  EXPECT_EQ(watch.frames(), frames);
  // Asked (the pointer seen moving over an X window), a frame comes.
  watch.want(true);
  EXPECT_TRUE(run_events_until([&] { return watch.frames() > frames; }, 3000));
  EXPECT_EQ(watch.pixel(window.middle().x, window.middle().y), kWindowColour);
  EXPECT_EQ(watch.pixel(1280, 10), CLR_INVALID);
  EXPECT_EQ(watch.pixel(-1, 10), CLR_INVALID);
}

// Moves mutter's pointer with the session's input tool (VELMORIX_REMOTE_INPUT).
void move_pointer(TPoint to) {
  const QString tool = qEnvironmentVariable("VELMORIX_REMOTE_INPUT");
  ASSERT_FALSE(tool.isEmpty());
  ASSERT_EQ(QProcess::execute(tool, {QStringLiteral("move"), QString::number(to.x), QString::number(to.y),
                                     QStringLiteral(";"), QStringLiteral("sleep"), QStringLiteral("200")}),
            0);
}

// Runs the program's events for `milliseconds`, the stream between captures asking for frames
// as a tick does, without counting as ticks of the capture.
void watch_frames_for(MutterSource& source, int milliseconds);

TEST_F(MutterSession, TheCapturesTickGetsTheGrabbedPointerTheNextOneWhereItIsNow) {
  X11Display x11;
  MutterSource source(x11);
  EXPECT_EQ(source.start_up_notice(), "");
  source.new_tick();  // the stream between captures starts
  ASSERT_TRUE(run_events_until([&] { return source.pointer() == kPointer; }, 5000));
  TBitmap screen;
  const ScreenGrab grab = source.grab_screen(screen);
  ASSERT_TRUE(grab.grabbed) << grab.failure;
  ASSERT_TRUE(source.cursor_picture());
  EXPECT_FALSE(source.cursor_picture()->Empty());

  // The pointer moves on, onto an X window, while the capture still works on the grabbed
  // frame; XWayland sees it move there, and the stream between captures is asked at once (its
  // frame comes at the screen's next change: the lamp's).
  RedWindow window;
  BlinkingLamp lamp;
  const TPoint elsewhere = window.middle();
  move_pointer(elsewhere);
  watch_frames_for(source, 3000);
  EXPECT_EQ(source.pointer(), kPointer);
  source.new_tick();  // the tick inside the capture, after the grab
  EXPECT_EQ(source.pointer(), kPointer);
  source.new_tick();  // the next tick after the capture
  EXPECT_EQ(source.pointer(), elsewhere);
  move_pointer(kPointer);
}

void watch_frames_for(MutterSource& source, int milliseconds) {
  // What new_tick() does for the stream, without the tick's count.
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < milliseconds) {
    source.ask_for_frames();
    run_events_until([] { return false; }, 300);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
