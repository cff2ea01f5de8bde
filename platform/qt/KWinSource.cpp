#include "platform/qt/KWinSource.h"

#include "platform/qt/trigger/AltTrigger.h"
#include "platform/qt/wayland/WaylandClipboard.h"

namespace {

// Said at start-up when the program cannot serve the Wayland clipboard; the reason follows.
const char* const kNoWaylandClipboardMessage =
    "撮った画像を Wayland のクリップボードに入れられないため、Wayland のアプリケーションには貼り付けられないことがあります";

}  // namespace

KWinSource::KWinSource(X11Display& x11, bool owns_name, QDBusConnection bus)
    : x11_(x11),
      bus_(bus),
      screenshot_(bus),
      pointer_(bus),
      pixels_([this](const TRect& area, std::vector<TColor>& colors) {
        const QImage picture = screenshot_.grab_area(area.Left, area.Top, area.Width(), area.Height(), false);
        if (picture.isNull()) return false;
        const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
        colors.resize(std::size_t(area.Width()) * std::size_t(area.Height()));
        for (int y = 0; y < area.Height(); ++y)
          for (int x = 0; x < area.Width(); ++x) {
            const QRgb pixel = x < rgb.width() && y < rgb.height() ? rgb.pixel(x, y) : qRgb(0, 0, 0);
            colors[std::size_t(y) * std::size_t(area.Width()) + std::size_t(x)] =
                RGB(qRed(pixel), qGreen(pixel), qBlue(pixel));
          }
        return true;
      }),
      owns_name_(owns_name) {
  const TPoint size = x11_.screen_size();
  pixels_.set_screen({0, 0, size.x, size.y});
  if (!pointer_.start()) add_to_notice(pointer_.failure());
  std::string why;
  wayland_clipboard_ = WaylandClipboard::connect(why);
  if (!wayland_clipboard_)
    add_to_notice(std::string(kNoWaylandClipboardMessage) + "（理由：" + why + "）");
}

KWinSource::~KWinSource() = default;

void KWinSource::add_to_notice(const std::string& text) {
  if (text.empty()) return;
  if (!notice_.empty()) notice_ += "\n";
  notice_ += text;
}

void KWinSource::on_trigger(std::function<void()> trigger) {
  if (!owns_name_) return;
  const AltTriggerChoice choice = choose_alt_trigger(probe_alt_trigger_facts(bus_));
  add_to_notice(choice.why);
  alt_trigger_ = make_alt_trigger(choice.kind, bus_, std::move(trigger),
                                  [this](const std::string& why) { add_to_notice(why); });
  if (alt_trigger_) alt_trigger_->start();
}

TPoint KWinSource::pointer() {
  // Until KWin's first report the pointer is taken to be at the corner.
  return pointer_.position().value_or(TPoint{0, 0});
}

ScreenGrab KWinSource::grab_screen(TBitmap& screen) {
  const ScreenGrab grab = screenshot_.grab_workspace(screen);
  if (grab.grabbed) pixels_.set_screen({0, 0, screen.Width(), screen.Height()});
  return grab;
}

bool KWinSource::clipboard_picture(TBitmap& picture) {
  if (!wayland_clipboard_) return x11_clipboard_.picture(picture);
  // What the program put there, while no other client has taken the selection since.
  const QImage image = wayland_clipboard_->picture();
  if (image.isNull()) return false;
  copy_into(image, picture);
  return true;
}

bool KWinSource::set_clipboard_picture(const TBitmap& picture, ClipboardPicture kind) {
  if (!wayland_clipboard_) return x11_clipboard_.set_picture(picture, kind);
  QImage image = pictures_.take(picture.Width(), picture.Height());
  if (!picture.Empty() && image.isNull()) return false;  // no memory for it
  copy_into(picture, image);
  return wayland_clipboard_->set_picture(image, kind);
}
