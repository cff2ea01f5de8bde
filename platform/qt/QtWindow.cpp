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
#include "platform/qt/QtConnection.h"
#include "platform/qt/QtImages.h"

namespace {

// Frame and title bar that a window manager typically adds, until the real one is known.
constexpr TPoint kTypicalFrame{8, 30};

QString text_of(const std::string& utf8) { return QString::fromStdString(utf8); }

QRect to_qrect(const TRect& rect) { return QRect(rect.Left, rect.Top, rect.Width(), rect.Height()); }

// The ready picture's own pixels seen as a QImage, without a copy: the layouts are the same.
QImage qimage_of(const ReadyPicture& picture) {
  return QImage(reinterpret_cast<const uchar*>(picture.pixels.data()), picture.width, picture.height,
                picture.width * 4, QImage::Format_ARGB32_Premultiplied);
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

QtWindow::QtWindow(std::function<bool()> window_manager_running, TForm& form, std::function<void()> on_destroyed)
    : window_manager_running_(std::move(window_manager_running)),
      form_(form),
      on_destroyed_(std::move(on_destroyed)),
      radio_style_(std::make_unique<RadioStyle>()),
      widget_(std::make_unique<Widget>(*this)) {}

QtWindow::~QtWindow() {
  if (on_destroyed_) on_destroyed_();
}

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
  if (hiding_ == WindowHiding::Transparent && (transparent_ || (!visible && widget_->isVisible()))) {
    set_transparent(!visible);
    flush_qt_connection();
    return;
  }
  if (visible) {
    // A window manager that lets go of a hidden window leaves its client area where the frame
    // was: shown from there, the window would come back one title bar higher.
    if (client_position_) widget_->setGeometry(QRect(*client_position_, widget_->size()));
    widget_->show();
    widget_->raise();
  } else {
    if (widget_->isVisible()) client_position_ = widget_->geometry().topLeft();
    widget_->hide();
  }
  flush_qt_connection();
}

void QtWindow::set_transparent(bool transparent) {
  transparent_ = transparent;
  widget_->setWindowOpacity(transparent ? 0.0 : 1.0);
  // A transparent window would still take the clicks meant for what is seen through it.
  if (widget_->windowHandle()) set_window_takes_clicks(widget_->winId(), !transparent);
  if (!transparent) widget_->raise();
}

void QtWindow::show_without_activation() {
  // What Qt::WA_ShowWithoutActivating sets on the native window when it is made; read at each
  // show, it tells the window manager (a user time of 0) to leave the focus where it is.
  QWindow* window = widget_->windowHandle();
  if (window) window->setProperty("_q_showWithoutActivating", true);
  set_visible(true);
  if (window) window->setProperty("_q_showWithoutActivating", false);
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
  return window_manager_running_() ? kTypicalFrame : TPoint{0, 0};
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
    radios_.emplace_back(radio, button);
    widget = button;
  } else if (auto* bit_button = dynamic_cast<TBitBtn*>(&control)) {
    auto* button = new QPushButton(widget_.get());
    if (!bit_button->Glyph.Empty()) {
      button->setIcon(QIcon(QPixmap::fromImage(qimage_of(bit_button->ReadyGlyph()).copy())));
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

void QtWindow::control_changed(TControl& control) {
  const auto found = widgets_.find(&control);
  if (found != widgets_.end() && found->second) update_widget(control, *found->second);
}

void QtWindow::invalidate(const TRect& area) { widget_->update(to_qrect(area)); }

const QtWindow::StandIn& QtWindow::stand_in(const TFont& font) {
  const auto key = std::make_tuple(font.Name, font.Height, font.Bold);
  auto found = stand_ins_.find(key);
  if (found == stand_ins_.end()) {
    const QFont qt_font = font_of(font);
    found = stand_ins_.emplace(key, StandIn{qt_font, QFontMetrics(qt_font)}).first;
  }
  return found->second;
}

TPoint QtWindow::text_extent(const TFont& font, const std::string& line) {
  const QFontMetrics& metrics = stand_in(font).metrics;
  return {metrics.horizontalAdvance(text_of(line)), metrics.height()};
}

void QtWindow::refresh() {
  // A click on a radio button lets Qt flip it; the form's state is the one that counts.
  for (const auto& [radio, button] : radios_)
    if (button) button->setChecked(radio->Checked());
  frame_changed();
}

void QtWindow::dispatch(const std::function<void()>& handler) {
  Application->Dispatch(handler);
  refresh();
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
  flush_qt_connection();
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

void QtWindow::mouse_pressed(QMouseEvent& event) {
  const QPoint at = event.position().toPoint();
  form_.MouseDown({at.x(), at.y()}, event.button() == Qt::LeftButton);
  refresh();
}

void QtWindow::mouse_released(QMouseEvent& event) {
  const QPoint at = event.position().toPoint();
  form_.MouseUp({at.x(), at.y()}, event.button() == Qt::LeftButton);
  refresh();
}

void QtWindow::paint(QPainter& painter, const QRegion& region) {
  // Each rectangle of the region on its own: the lamps and the labels of a tick lie far apart.
  for (const QRect& rect : region) {
    const PaintList steps = form_.Paint({rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1});
    for (const PaintStep& step : steps) {
      painter.setClipRect(rect);
      std::visit([&](const auto& each) { replay(painter, rect, each); }, step);
    }
  }
}

void QtWindow::replay(QPainter& painter, const QRect&, const PaintFill& step) {
  painter.fillRect(to_qrect(step.rect), to_qcolor(step.color));
}

void QtWindow::replay(QPainter& painter, const QRect& area, const PaintPicture& step) {
  painter.setClipRect(area.intersected(to_qrect(step.clip)));
  painter.drawImage(step.target.Left, step.target.Top, qimage_of(*step.picture));
}

void QtWindow::replay(QPainter& painter, const QRect&, const PaintLine& step) {
  painter.fillRect(QRect(QPoint(step.from.x, step.from.y), QPoint(step.to.x, step.to.y)).normalized(),
                   to_qcolor(step.color));
}

void QtWindow::replay(QPainter& painter, const QRect& area, const PaintText& step) {
  const StandIn& font = stand_in(step.font);
  painter.setClipRect(area.intersected(to_qrect(step.clip)));
  painter.setFont(font.font);
  painter.setPen(to_qcolor(step.color));
  painter.drawText(QPoint(step.origin.x, step.origin.y + font.metrics.ascent()), text_of(step.text));
}
