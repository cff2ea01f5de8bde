/*
 * Property changes of the controls, and the calls that lead from them to the desktop. A setter
 * stores a new value and reports it through Changed to the parent form; a control without a parent
 * just keeps the value. Changes to an image's picture also raise a version number. Timers and
 * dialogs reach the desktop through the global Application, which must exist when they are started
 * or run.
 */
#include "forms/Controls.h"

#include "forms/Application.h"
#include "forms/Form.h"

void TControl::Changed() {
  if (Parent) Parent->control_changed(*this);
}

void TControl::SetCaption(const std::string& caption) {
  if (caption_ == caption) return;
  caption_ = caption;
  Changed();
}

void TControl::SetVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  Changed();
}

void TControl::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  Changed();
}

void TControl::SetColor(TColor color) {
  if (color_ == color) return;
  color_ = color;
  Changed();
}

void TControl::SetFont(const TFont& font) {
  if (font_ == font) return;
  font_ = font;
  Changed();
}

void TControl::Click() {
  if (enabled_ && OnClick) OnClick(this);
}

int TPicture::Width() const {
  if (HasBitmap()) return Bitmap().Width();
  if (HasIcon()) return Icon().Width();
  return 0;
}

int TPicture::Height() const {
  if (HasBitmap()) return Bitmap().Height();
  if (HasIcon()) return Icon().Height();
  return 0;
}

TBitmap& TPicture::Bitmap() {
  // Anything but a bitmap is replaced here, so an icon is lost by this call.
  if (!HasBitmap()) graphic_ = TBitmap();
  return std::get<TBitmap>(graphic_);
}

void TPicture::DrawOn(TCanvas canvas, int x, int y) const {
  if (HasBitmap()) canvas.Draw(x, y, Bitmap());
  if (HasIcon()) canvas.Draw(x, y, Icon());
}

void TImage::PictureChanged() {
  ++picture_version_;
  Changed();
}

void TImage::SetTransparent(bool transparent) {
  transparent_ = transparent;
  if (Picture.HasBitmap()) Picture.Bitmap().Transparent = transparent;
  PictureChanged();
}

void TImage::SetBitmap(TBitmap bitmap) {
  // The image's own setting overrides the flag the bitmap came with.
  bitmap.Transparent = transparent_;
  Picture.Assign(std::move(bitmap));
  PictureChanged();
}

void TImage::SetIcon(TIcon icon) {
  Picture.Assign(std::move(icon));
  PictureChanged();
}

TBitmap& TImage::EditBitmap() {
  PictureChanged();
  return Picture.Bitmap();
}

TBitmap TImage::TakeBitmap() {
  // The non-const Bitmap() makes an empty bitmap when there is none, so the move has something to
  // take.
  TBitmap bitmap = std::move(Picture.Bitmap());
  Picture.Clear();
  PictureChanged();
  return bitmap;
}

TCanvas TImage::Canvas() {
  // An icon counts as no bitmap here and gives way to the new one.
  if (!Picture.HasBitmap() || Picture.Bitmap().Empty()) SetBitmap(TBitmap(Width, Height));
  PictureChanged();
  return Picture.Bitmap().Canvas();
}

void TRadioButton::SetChecked(bool checked) {
  if (Parent) {
    // With a parent, the form makes the change, as it involves the other radio buttons too.
    Parent->set_radio_checked(*this, checked);
  } else if (checked_ != checked) {
    checked_ = checked;
    if (checked && OnClick) OnClick(this);
  }
}

void TRadioButton::Click() {
  if (Enabled()) SetChecked(true);
}

void TTimer::Start() {
  // Starting again drops the old timer first, so one object does not tick twice.
  Stop();
  timer_id_ = Application->desktop().start_timer(Interval, [this] {
    // Enabled is looked at on every tick: clearing it silences OnTimer while the desktop's timer
    // runs on.
    if (Enabled && OnTimer) Application->Dispatch([this] { OnTimer(this); });
  });
}

void TTimer::Stop() {
  // A timer may outlive the application object; then there is no desktop to ask.
  if (timer_id_ >= 0 && Application) Application->desktop().stop_timer(timer_id_);
  timer_id_ = -1;
}

bool TColorDialog::Execute() {
  const std::optional<TColor> chosen = Application->desktop().choose_color(Color);
  // Comes before the answer is used: once the session has ended this throws, and Color stays
  // unchanged.
  Application->AbortWhenSessionEnded();
  if (!chosen) return false;
  Color = *chosen;
  return true;
}

bool TOpenDialog::Execute() {
  const std::size_t bar = Filter.find('|');
  const std::string name = Filter.substr(0, bar);
  // "Pictures|*.bmp" gives the name "Pictures" and the pattern "*.bmp"; without a bar the whole
  // filter is the name and the pattern is "*".
  const std::string pattern = bar == std::string::npos ? "*" : Filter.substr(bar + 1);
  const std::optional<std::string> chosen = Application->desktop().choose_open_file(name, pattern);
  Application->AbortWhenSessionEnded();
  if (!chosen) return false;
  FileName = *chosen;
  return true;
}
