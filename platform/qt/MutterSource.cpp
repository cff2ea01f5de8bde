#include "platform/qt/MutterSource.h"

#include <algorithm>

#include "platform/qt/QtConnection.h"

namespace {

// Ticks after a grab during which the grab's pointer stands: the tick that runs inside the
// capture, after the grab, must draw the arrow where the grabbed frame shows the pointer.
constexpr int kTicksHoldingGrabbedPointer = 1;

const char* const kUsingPortalsMessage =
    "mutter の画面取り込み (org.gnome.Mutter.ScreenCast) が使えないため、デスクトップのポータルで画面を取得します。"
    "初めての撮影のとき、GNOME が画面の共有かスクリーンショットの許可を一度だけ尋ねます。";

}  // namespace

MutterSource::MutterSource(X11Display& x11, QDBusConnection bus) : x11_(x11), screen_(bus), watch_(bus) {
  // Said once at the start: without mutter's screen cast, the captures go through the portals
  // where they are wired in, and cannot work otherwise.
  MutterScreenCast probe(bus);
  const std::optional<int> version = probe.version();
  if (!version)
    notice_ = probe.failure();
  else if (*version < MutterScreenCast::kFirstVersionWithCursorModes)
    notice_ = "この mutter の画面取り込みインターフェースは古すぎます（バージョン " + std::to_string(*version) +
              "）。GNOME 43 以降で使って下さい。";
}

std::string MutterSource::start_up_notice() const {
  if (notice_.empty() || !fallback_) return notice_;
  return kUsingPortalsMessage;
}

void MutterSource::new_tick() {
  if (grabbed_pointer_ && ++ticks_since_grab_ > kTicksHoldingGrabbedPointer) grabbed_pointer_.reset();
  ask_for_frames();
}

void MutterSource::ask_for_frames() {
  const std::optional<TPoint> x11_pointer = x11_.pointer();
  const bool moved_over_x_windows = x11_pointer && x11_pointer_ && *x11_pointer != *x11_pointer_;
  x11_pointer_ = x11_pointer;
  watch_.want(moved_over_x_windows);
}

TPoint MutterSource::pointer() {
  if (grabbed_pointer_) return *grabbed_pointer_;
  // A pointer that is hidden (or not yet reported) stays where it was last seen.
  if (const std::optional<TPoint> seen = watch_.pointer()) last_pointer_ = *seen;
  return last_pointer_;
}

TColor MutterSource::pixel(int x, int y) { return watch_.pixel(x, y); }

void MutterSource::block(int x, int y, int width, int height, std::vector<TColor>& colors) {
  colors.resize(std::size_t(std::max(0, width)) * std::size_t(std::max(0, height)));
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width; ++column)
      colors[std::size_t(row) * std::size_t(width) + std::size_t(column)] = watch_.pixel(x + column, y + row);
}

ScreenGrab MutterSource::grab_screen(TBitmap& screen) {
  // The window was hidden through Qt's X connection: XWayland must have it before mutter draws
  // the frame that is grabbed.
  flush_qt_connection();
  grabbed_pointer_.reset();
  grabbed_cursor_.reset();
  // One screen cast at a time: the grab's frames and cursor must not share the connection's
  // loop with the stream between captures (its cursor picture went missing now and then), and
  // the grab brings the pixels and the pointer up to date anyway.
  watch_.stop();
  const MutterScreen::Outcome outcome = screen_.grab(screen);
  if (outcome == MutterScreen::Outcome::Grabbed) {
    grabbed_pointer_ = screen_.pointer();
    grabbed_cursor_ = screen_.cursor_picture();
    watch_.note_grab(screen, screen_.monitors(), grabbed_pointer_);
  } else if ((outcome == MutterScreen::Outcome::Missing || outcome == MutterScreen::Outcome::Refused) && fallback_) {
    const ScreenGrab grab = fallback_(screen, grabbed_pointer_, grabbed_cursor_);
    if (!grab.grabbed) return grab;
  } else {
    return {false, screen_.failure()};
  }
  ticks_since_grab_ = 0;
  if (grabbed_pointer_) last_pointer_ = *grabbed_pointer_;
  return {true, {}};
}
