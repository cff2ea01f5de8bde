// How the window looks: the paint list of its labels, pictures and bevels, and the mouse on
// them. Every backend shows these same steps, so the window looks alike on every system.
#include <algorithm>
#include <utility>

#include "forms/Application.h"
#include "forms/Form.h"
#include "forms/Painting.h"

namespace {

// The classic three-dimensional edges of bevels.
constexpr TColor kShadow = RGB(160, 160, 160);
constexpr TColor kHighlight = RGB(255, 255, 255);

// A caption's lines; a trailing line break starts one more, empty line. An empty caption still
// takes the room of one blank line.
std::vector<std::string> lines_of(const std::string& caption) {
  if (caption.empty()) return {" "};
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = caption.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(caption.substr(start, end - start));
  lines.push_back(caption.substr(start));
  return lines;
}

// Lines of a label follow each other at the character height, as with the fonts the window
// was designed for, which have no extra leading.
int line_step(const TFont& font) { return std::max(font.Height, 1); }

TRect rect_at(int left, int top, int width, int height) { return {left, top, left + width, top + height}; }

// One edge pair of a bevel: top and left in `first`, right and bottom in `second`.
void bevel_edges(PaintList& list, int left, int top, int right, int bottom, TColor first, TColor second) {
  list.push_back(PaintLine{{left, top}, {left, bottom}, first});
  list.push_back(PaintLine{{left, top}, {right - 1, top}, first});
  list.push_back(PaintLine{{right, top}, {right, bottom}, second});
  list.push_back(PaintLine{{left + 1, bottom}, {right, bottom}, second});
}

void paint_bevel(PaintList& list, const TBevel& bevel) {
  const TColor first = bevel.Style == bsLowered ? kShadow : kHighlight;
  const TColor second = bevel.Style == bsLowered ? kHighlight : kShadow;
  const int left = bevel.Left, top = bevel.Top;
  const int right = bevel.Left + bevel.Width - 1, bottom = bevel.Top + bevel.Height - 1;
  if (bevel.Shape == bsBox) {
    bevel_edges(list, left, top, right, bottom, first, second);
    return;
  }
  // An etched frame: a line in the second colour, then one in the first just above it.
  bevel_edges(list, left + 1, top + 1, right, bottom, second, second);
  bevel_edges(list, left, top, right - 1, bottom - 1, first, first);
}

}  // namespace

bool is_painted(const TControl& control) { return control.PaintedByForm(); }

TRect intersection(const TRect& a, const TRect& b) {
  TRect common{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
  if (is_empty(common)) return {};
  return common;
}

bool is_empty(const TRect& rect) { return rect.Right <= rect.Left || rect.Bottom <= rect.Top; }

bool contains(const TRect& rect, const TPoint& point) {
  return point.x >= rect.Left && point.x < rect.Right && point.y >= rect.Top && point.y < rect.Bottom;
}

// Measuring text is what a repaint would spend most on, so bounds are measured when a control
// changes and kept.
TRect TForm::shown_bounds(const TControl& control) const {
  const auto found = shown_.find(&control);
  if (found != shown_.end()) return found->second;
  return shown_[&control] = PaintedBounds(control);
}

TRect TForm::PaintedBounds(const TControl& control) const {
  const auto* label = dynamic_cast<const TLabel*>(&control);
  if (!label || !label->AutoSize) return rect_at(control.Left, control.Top, control.Width, control.Height);
  // A label that sizes itself to its text; the last line keeps its descenders.
  const std::vector<std::string> lines = lines_of(label->Caption());
  int width = 0;
  for (const std::string& line : lines) width = std::max(width, peer_->text_extent(label->Font(), line).x);
  const int height = int(lines.size() - 1) * line_step(label->Font()) + peer_->text_extent(label->Font(), lines.back()).y;
  return rect_at(label->Left, label->Top, width, height);
}

PaintList TForm::Paint(const TRect& area) {
  PaintList list;
  list.push_back(PaintFill{area, ColorToRGB(Color)});
  for (const auto& control : controls_) {
    if (!is_painted(*control)) continue;
    const TRect bounds = shown_bounds(*control);
    if (!control->Visible() || is_empty(intersection(bounds, area))) continue;
    if (const auto* label = dynamic_cast<const TLabel*>(control.get())) paint_label(list, *label, bounds, area);
    if (const auto* image = dynamic_cast<const TImage*>(control.get())) paint_image(list, *image, area);
    if (const auto* bevel = dynamic_cast<const TBevel*>(control.get())) paint_bevel(list, *bevel);
  }
  return list;
}

void TForm::paint_label(PaintList& list, const TLabel& label, const TRect& bounds, const TRect& area) const {
  const TRect clip = intersection(bounds, area);
  if (!label.Transparent) list.push_back(PaintFill{clip, ColorToRGB(label.Color())});
  const std::vector<std::string> lines = lines_of(label.Caption());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TPoint origin{bounds.Left, bounds.Top + int(i) * line_step(label.Font())};
    list.push_back(PaintText{origin, clip, lines[i], label.Font(), ColorToRGB(label.Font().Color)});
  }
}

void TForm::paint_image(PaintList& list, const TImage& image, const TRect& area) {
  const TPicture& picture = image.Picture;
  if (picture.Empty() || picture.Width() == 0 || picture.Height() == 0) return;
  const TRect bounds = rect_at(image.Left, image.Top, image.Width, image.Height);
  // A stretched picture fills its control; a centred one keeps its size around the control's
  // centre; any other sits in the top-left corner. A picture larger than its control is cut.
  TRect target = rect_at(image.Left, image.Top, picture.Width(), picture.Height());
  if (image.Stretch) {
    target = bounds;
  } else if (image.Center) {
    target = rect_at(image.Left + (image.Width - picture.Width()) / 2, image.Top + (image.Height - picture.Height()) / 2,
                     picture.Width(), picture.Height());
  }
  const TRect clip = intersection(bounds, area);
  list.push_back(PaintPicture{target, clip, prepared_picture(image, target.Width(), target.Height())});
}

std::shared_ptr<const ReadyPicture> TForm::prepared_picture(const TImage& image, int width, int height) {
  PreparedPicture& cache = prepared_[&image];
  const bool transparent = image.Transparent();
  if (cache.picture && cache.version == image.PictureVersion() && cache.transparent == transparent &&
      cache.width == width && cache.height == height)
    return cache.picture;
  const TPicture& picture = image.Picture;
  ReadyPicture ready = picture.HasIcon() ? ready_picture(picture.Icon(), width, height)
                                         : ready_picture(picture.Bitmap(), transparent, width, height);
  cache = {image.PictureVersion(), transparent, width, height, std::make_shared<const ReadyPicture>(std::move(ready))};
  return cache.picture;
}

TControl* TForm::PaintedControlAt(const TPoint& point) const {
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    TControl& control = **it;
    if (!is_painted(control) || !control.Visible() || !control.Enabled()) continue;
    if (contains(shown_bounds(control), point)) return &control;
  }
  return nullptr;
}

void TForm::MouseDown(const TPoint& point, bool left_button) {
  TControl* control = PaintedControlAt(point);
  if (!control) {
    if (OnMouseDown) Application->Dispatch([this] { OnMouseDown(this); });
    return;
  }
  if (left_button) pressed_ = control;
}

void TForm::MouseUp(const TPoint& point, bool left_button) {
  if (!left_button) return;
  TControl* pressed = std::exchange(pressed_, nullptr);
  if (pressed && PaintedControlAt(point) == pressed) Application->Dispatch([pressed] { pressed->Click(); });
}
