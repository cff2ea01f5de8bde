#include "platform/qt/QtWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QTransform>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

#include "forms/Application.h"
#include "forms/Form.h"
#include "platform/qt/QtDesktop.h"
#include "platform/qt/QtImages.h"

namespace {

// Colours of the classic three-dimensional edges of bevels.
const QColor kShadow(160, 160, 160);
const QColor kHighlight(255, 255, 255);

// Frame and title bar that a window manager typically adds, until the real one is known.
constexpr TPoint kTypicalFrame{8, 30};

QString text_of(const std::string& utf8) { return QString::fromStdString(utf8); }

// A caption's lines; a trailing line break starts one more, empty line.
QStringList lines_of(const std::string& caption) {
  if (caption.empty()) return {QStringLiteral(" ")};
  return text_of(caption).split(QLatin1Char('\n'));
}

// Lines of a label follow each other at the character height, as with the fonts the window
// was designed for, which have no extra leading.
int line_step(const TFont& font) { return std::max(font.Height, 1); }

// One edge pair of a bevel: top and left in `first`, right and bottom in `second`.
void bevel_rect(QPainter& painter, int left, int top, int right, int bottom, const QColor& first,
                const QColor& second) {
  painter.fillRect(QRect(QPoint(left, top), QPoint(left, bottom)), first);
  painter.fillRect(QRect(QPoint(left, top), QPoint(right - 1, top)), first);
  painter.fillRect(QRect(QPoint(right, top), QPoint(right, bottom)), second);
  painter.fillRect(QRect(QPoint(left + 1, bottom), QPoint(right, bottom)), second);
}

// Radio buttons drawn with the 13-pixel circle and the narrow gap of the classic look, so that
// their captions fit the bounds the layout gives them.
class RadioStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    if (metric == PM_ExclusiveIndicatorWidth || metric == PM_ExclusiveIndicatorHeight) return 13;
    if (metric == PM_RadioButtonLabelSpacing) return 2;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
};

}  // namespace

// The top-level widget; it hands every event of interest to its QtWindow.
class QtWindow::Widget : public QWidget {
 public:
  explicit Widget(QtWindow& owner)
      : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                             Qt::WindowSystemMenuHint),
        owner_(owner) {
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    owner_.paint(painter, event->region());
  }
  void closeEvent(QCloseEvent* event) override { owner_.close_requested(*event); }
  void mousePressEvent(QMouseEvent* event) override { owner_.mouse_pressed(*event); }
  void mouseReleaseEvent(QMouseEvent* event) override { owner_.mouse_released(*event); }
  void moveEvent(QMoveEvent*) override { owner_.frame_changed(); }
  void resizeEvent(QResizeEvent*) override { owner_.frame_changed(); }

 private:
  QtWindow& owner_;
};

QtWindow::QtWindow(QtDesktop& desktop, TForm& form)
    : desktop_(desktop), form_(form), radio_style_(std::make_unique<RadioStyle>()), widget_(std::make_unique<Widget>(*this)) {}

QtWindow::~QtWindow() { desktop_.forget_window(this); }

QWidget* QtWindow::widget() const { return widget_.get(); }

QFont QtWindow::font_of(const TFont& font) {
  QString family = text_of(font.Name);
  if (font.Name == "ＭＳ Ｐゴシック") family = QStringLiteral("IPAPGothic");
  if (font.Name == "OCRB") family = QStringLiteral("OCR B");
  QFont result(family);
  result.setPixelSize(std::max(font.Height, 1));
  result.setBold(font.Bold);
  return result;
}

void QtWindow::set_title(const std::string& title) { widget_->setWindowTitle(text_of(title)); }

void QtWindow::set_flag(Qt::WindowType flag, bool on) {
  // Changing the flags of a shown window hides it; it comes back where it was.
  const bool shown = widget_->isVisible();
  widget_->setWindowFlag(flag, on);
  if (shown) widget_->show();
}

void QtWindow::set_topmost() { set_flag(Qt::WindowStaysOnTopHint, true); }

void QtWindow::set_visible(bool visible) {
  if (visible) {
    widget_->show();
    widget_->raise();
  } else {
    widget_->hide();
  }
  QtDesktop::flush_qt_connection();
}

void QtWindow::set_outer_size(int width, int height) {
  const TPoint frame = frame_extent();
  widget_->resize(std::max(width - frame.x, 1), std::max(height - frame.y, 1));
}

void QtWindow::set_border_style(BorderStyle style) {
  const bool frameless = style == BorderStyle::None;
  if (frameless == frameless_) return;
  frameless_ = frameless;
  set_flag(Qt::FramelessWindowHint, frameless);
}

TPoint QtWindow::frame_extent() const {
  if (measured_frame_) return *measured_frame_;
  return desktop_.x11().window_manager_running() ? kTypicalFrame : TPoint{0, 0};
}

void QtWindow::frame_changed() {
  // Only a mapped window has a frame to measure; a hidden one keeps the last measure.
  if (!widget_->isVisible() || !widget_->windowHandle()) return;
  const QMargins margins = widget_->windowHandle()->frameMargins();
  measured_frame_ = TPoint{margins.left() + margins.right(), margins.top() + margins.bottom()};
}

void QtWindow::controls_created() {
  widget_->move(form_.Left, form_.Top);
  widget_->resize(form_.ClientWidth, form_.ClientHeight);
  if (!form_.Icon.Empty()) {
    const QIcon icon(QPixmap::fromImage(to_qimage(form_.Icon)));
    widget_->setWindowIcon(icon);
    QApplication::setWindowIcon(icon);
  }
  for (const auto& control : form_.Controls()) create_widget_for(*control);

  // The tab order of the focusable controls.
  std::vector<std::pair<int, QWidget*>> order;
  for (const auto& [control, widget] : widgets_)
    if (control->TabOrder >= 0 && widget) order.emplace_back(control->TabOrder, widget.data());
  std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1].second, order[i].second);
}

void QtWindow::create_widget_for(TControl& control) {
  QWidget* widget = nullptr;
  if (auto* radio = dynamic_cast<TRadioButton*>(&control)) {
    auto* button = new QRadioButton(widget_.get());
    // The form owns the one-group rule: Qt must not uncheck or check anything by itself.
    button->setAutoExclusive(false);
    button->setStyle(radio_style_.get());
    QObject::connect(button, &QAbstractButton::clicked, [this, radio] { dispatch([radio] { radio->Click(); }); });
    widget = button;
  } else if (auto* bit_button = dynamic_cast<TBitBtn*>(&control)) {
    auto* button = new QPushButton(widget_.get());
    if (!bit_button->Glyph.Empty()) {
      button->setIcon(QIcon(QPixmap::fromImage(to_qimage_keyed(bit_button->Glyph))));
      button->setIconSize(QSize(bit_button->Glyph.Width(), bit_button->Glyph.Height()));
    }
    QObject::connect(button, &QAbstractButton::clicked, [this, &control] { dispatch([&control] { control.Click(); }); });
    widget = button;
  } else if (dynamic_cast<TButton*>(&control)) {
    auto* button = new QPushButton(widget_.get());
    QObject::connect(button, &QAbstractButton::clicked, [this, &control] { dispatch([&control] { control.Click(); }); });
    widget = button;
  } else if (dynamic_cast<TRadioGroup*>(&control)) {
    widget = new QGroupBox(widget_.get());
  }
  if (!widget) return;  // labels, pictures and bevels are painted
  widget->setAutoFillBackground(dynamic_cast<QPushButton*>(widget) == nullptr);
  if (control.ShowHint && !control.Hint.empty()) widget->setToolTip(text_of(control.Hint));
  widgets_[&control] = widget;
  update_widget(control, *widget);
}

namespace {

// A push button's caption in the substitute font can be wider than in the font the window
// was designed with; it is made just small enough to fit rather than cut at both ends.
QFont fitted_button_font(QFont font, const QString& caption, int width) {
  constexpr int kMargins = 8, kSmallest = 8;
  for (int size = font.pixelSize(); size > kSmallest; --size) {
    font.setPixelSize(size);
    int widest = 0;
    for (const QString& line : caption.split('\n')) widest = std::max(widest, QFontMetrics(font).horizontalAdvance(line));
    if (widest <= width - kMargins) break;
  }
  return font;
}

}  // namespace

void QtWindow::update_widget(TControl& control, QWidget& widget) {
  widget.setGeometry(control.Left, control.Top, control.Width, control.Height);
  const QFont font = font_of(control.Font());
  widget.setFont(qobject_cast<QPushButton*>(&widget)
                     ? fitted_button_font(font, text_of(control.Caption()), control.Width)
                     : font);
  QPalette palette = widget.palette();
  const QColor text = to_qcolor(control.Font().Color);
  const QColor back = to_qcolor(control.Color());
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::ButtonText, text);
  palette.setColor(QPalette::Window, back);
  palette.setColor(QPalette::Button, back);
  widget.setPalette(palette);
  widget.setEnabled(control.Enabled());
  if (auto* button = qobject_cast<QAbstractButton*>(&widget)) button->setText(text_of(control.Caption()));
  if (auto* group = qobject_cast<QGroupBox*>(&widget)) group->setTitle(text_of(control.Caption()));
  if (auto* radio = dynamic_cast<TRadioButton*>(&control))
    static_cast<QAbstractButton&>(widget).setChecked(radio->Checked());
  widget.setVisible(control.Visible());
}

QRect QtWindow::painted_rect(const TControl& control) const {
  if (const auto* label = dynamic_cast<const TLabel*>(&control)) return label_rect(*label);
  return QRect(control.Left, control.Top, control.Width, control.Height);
}

void QtWindow::control_changed(TControl& control) {
  const auto found = widgets_.find(&control);
  if (found != widgets_.end()) {
    if (found->second) update_widget(control, *found->second);
    return;
  }
  // Only the changed control is painted anew: where it was and where it is now (a label's
  // new text may be shorter or longer).
  QRect& covered = covered_[&control];
  widget_->update(covered);
  covered = painted_rect(control);
  widget_->update(covered);
}

void QtWindow::refresh() {
  // A click on a radio button lets Qt flip it; the form's state is the one that counts.
  for (const auto& [control, widget] : widgets_)
    if (auto* radio = dynamic_cast<TRadioButton*>(control); radio && widget)
      static_cast<QAbstractButton*>(widget.data())->setChecked(radio->Checked());
  frame_changed();
}

void QtWindow::dispatch(const std::function<void()>& handler) {
  Application->Dispatch(handler);
  desktop_.after_event();
}

void QtWindow::default_system_command(unsigned command) {
  constexpr unsigned kMaximize = 0xF030, kRestore = 0xF120;
  if (command == SC_MINIMIZE) widget_->showMinimized();
  if (command == kMaximize) widget_->showMaximized();
  if (command == kRestore) widget_->showNormal();
}

void QtWindow::close() {
  closing_ = true;
  widget_->hide();
  QtDesktop::flush_qt_connection();
}

void QtWindow::close_requested(QCloseEvent& event) {
  if (closing_) {
    event.accept();
    return;
  }
  // The close box and [Alt]+[F4] ask the program, which decides whether to close.
  event.ignore();
  dispatch([this] {
    TMessage message;
    message.Msg = WM_SYSCOMMAND;
    message.WParam = SC_CLOSE;
    form_.Dispatch(message);
  });
}

TControl* QtWindow::graphic_control_at(const QPoint& point) const {
  const auto& controls = form_.Controls();
  for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
    TControl& control = **it;
    if (widgets_.count(&control) || !control.Visible() || !control.Enabled()) continue;
    const auto* label = dynamic_cast<const TLabel*>(&control);
    const QRect rect = label ? label_rect(*label) : QRect(control.Left, control.Top, control.Width, control.Height);
    if (rect.contains(point)) return &control;
  }
  return nullptr;
}

void QtWindow::mouse_pressed(QMouseEvent& event) {
  TControl* control = graphic_control_at(event.position().toPoint());
  if (!control) {
    if (form_.OnMouseDown) dispatch([this] { form_.OnMouseDown(&form_); });
    return;
  }
  if (event.button() == Qt::LeftButton) pressed_ = control;
}

void QtWindow::mouse_released(QMouseEvent& event) {
  if (event.button() != Qt::LeftButton) return;
  TControl* pressed = pressed_;
  pressed_ = nullptr;
  // A click is a press and a release on the same control.
  if (pressed && graphic_control_at(event.position().toPoint()) == pressed)
    dispatch([pressed] { pressed->Click(); });
}

QRect QtWindow::label_rect(const TLabel& label) const {
  if (!label.AutoSize) return QRect(label.Left, label.Top, label.Width, label.Height);
  // A label that sizes itself to its text.
  const QFontMetrics metrics(font_of(label.Font()));
  const QStringList lines = lines_of(label.Caption());
  int width = 0;
  for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line));
  // The last line keeps its descenders.
  const int height = int(lines.size() - 1) * line_step(label.Font()) + metrics.height();
  return QRect(label.Left, label.Top, width, height);
}

void QtWindow::paint(QPainter& painter, const QRegion& region) {
  for (const QRect& rect : region) painter.fillRect(rect, to_qcolor(form_.Color));
  for (const auto& control : form_.Controls()) {
    if (widgets_.count(control.get())) continue;
    const QRect covered = painted_rect(*control);
    covered_[control.get()] = covered;
    if (!control->Visible() || !region.intersects(covered)) continue;
    if (const auto* label = dynamic_cast<const TLabel*>(control.get())) paint_label(painter, *label);
    if (auto* image = dynamic_cast<TImage*>(control.get())) paint_image(painter, *image);
    if (const auto* bevel = dynamic_cast<const TBevel*>(control.get())) paint_bevel(painter, *bevel);
  }
}

void QtWindow::paint_label(QPainter& painter, const TLabel& label) {
  const QRect rect = label_rect(label);
  painter.save();
  painter.setClipRect(rect);
  if (!label.Transparent) painter.fillRect(rect, to_qcolor(label.Color()));
  const QFont font = font_of(label.Font());
  const QFontMetrics metrics(font);
  painter.setFont(font);
  painter.setPen(to_qcolor(label.Font().Color));
  const QStringList lines = lines_of(label.Caption());
  for (int i = 0; i < int(lines.size()); ++i)
    painter.drawText(QPoint(rect.left(), rect.top() + i * line_step(label.Font()) + metrics.ascent()), lines[i]);
  painter.restore();
}

const QImage& QtWindow::prepared(TImage& image, const QSize& size) {
  PreparedPicture& cache = pictures_[&image];
  const bool transparent = image.Transparent();
  const bool icon = image.Picture.HasIcon();
  const bool same = cache.version == image.PictureVersion() && cache.transparent == transparent &&
                    cache.size == size && !cache.image.isNull();
  if (same) return cache.image;
  QImage base;
  if (icon)
    base = to_qimage(image.Picture.Icon());
  else
    base = transparent ? to_qimage_keyed(image.Picture.Bitmap()) : to_qimage(image.Picture.Bitmap());
  // Reduced pictures are smoothed; enlarged ones keep their sharp pixels.
  const bool reduce = size.width() < base.width() || size.height() < base.height();
  if (base.size() != size) {
    const QTransform scale = QTransform::fromScale(double(size.width()) / base.width(), double(size.height()) / base.height());
    base = base.transformed(scale, reduce ? Qt::SmoothTransformation : Qt::FastTransformation);
  }
  cache.version = image.PictureVersion();
  cache.transparent = transparent;
  cache.size = size;
  cache.image = base;
  return cache.image;
}

void QtWindow::paint_image(QPainter& painter, TImage& image) {
  if (image.Picture.Empty() || image.Picture.Width() == 0 || image.Picture.Height() == 0) return;
  const QRect bounds(image.Left, image.Top, image.Width, image.Height);
  const QSize own(image.Picture.Width(), image.Picture.Height());
  QRect target(bounds.topLeft(), own);
  if (image.Stretch)
    target = bounds;
  else if (image.Center)
    target.moveCenter(bounds.center());
  painter.save();
  // A picture larger than its control is cut at the control's edges.
  painter.setClipRect(bounds);
  painter.drawImage(target.topLeft(), prepared(image, target.size()));
  painter.restore();
}

void QtWindow::paint_bevel(QPainter& painter, const TBevel& bevel) {
  const QColor& first = bevel.Style == bsLowered ? kShadow : kHighlight;
  const QColor& second = bevel.Style == bsLowered ? kHighlight : kShadow;
  const int left = bevel.Left, top = bevel.Top;
  const int right = bevel.Left + bevel.Width - 1, bottom = bevel.Top + bevel.Height - 1;
  if (bevel.Shape == bsBox) {
    bevel_rect(painter, left, top, right, bottom, first, second);
  } else {
    // An etched frame: a line in the second colour, then one in the first just above it.
    bevel_rect(painter, left + 1, top + 1, right, bottom, second, second);
    bevel_rect(painter, left, top, right - 1, bottom - 1, first, first);
  }
}
