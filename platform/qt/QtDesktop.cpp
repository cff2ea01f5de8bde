#include "platform/qt/QtDesktop.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QColorDialog>
#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImageReader>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <stdexcept>

#include "platform/qt/QtConnection.h"
#include "platform/qt/QtImages.h"
#include "platform/qt/QtProcess.h"
#include "platform/qt/QtWindow.h"

namespace {

// A message box that tells its close box apart from the button that [Esc] presses.
class MessageBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;
  bool closed_by_close_box = false;

 protected:
  void closeEvent(QCloseEvent* event) override {
    if (!clickedButton()) closed_by_close_box = true;
    QMessageBox::closeEvent(event);
  }
};

QMessageBox::Icon icon_of(BoxKind kind) {
  switch (kind) {
    case BoxKind::Plain: return QMessageBox::NoIcon;
    case BoxKind::Warning: return QMessageBox::Warning;
    case BoxKind::Error: return QMessageBox::Critical;
    case BoxKind::Information: return QMessageBox::Information;
    case BoxKind::Confirmation: return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

QString text_of(const std::string& utf8) { return QString::fromStdString(utf8); }

// Qt gives positions in its own scaled coordinates when a screen's device pixel ratio is not 1
// (QT_SCALE_FACTOR, Xft.dpi).
bool qt_scales_a_screen() {
  for (const QScreen* screen : QGuiApplication::screens())
    if (screen->devicePixelRatio() != 1.0) return true;
  return false;
}

}  // namespace

QtDesktop::QtDesktop() {
  clock_.start();
  follow_screen_size();
  // A second after the start the window is up; a capture that comes earlier makes its
  // memory itself.
  QTimer::singleShot(1000, &screen_watch_, [this] { prepare_first_capture(); });
}

// Fresh memory costs tens of microseconds a page on a virtual machine: made ready while the
// program waits, the first [Alt] does not pay for it. It is what every capture keeps anyway.
void QtDesktop::prepare_first_capture() {
  const TPoint size = x11_.screen_size();
  x11_.prepare_grab();
  pictures_.prepare(size.x, size.y);
}

void QtDesktop::follow_screen_size() {
  // X11Display reads the root window's size anew; the swatch then reads the new area at once.
  const auto refresh = [this] { x11_.screen_size(); };
  const auto watch = [this, refresh](QScreen* screen) {
    QObject::connect(screen, &QScreen::geometryChanged, &screen_watch_, refresh);
  };
  for (QScreen* screen : QGuiApplication::screens()) watch(screen);
  QObject::connect(qGuiApp, &QGuiApplication::screenAdded, &screen_watch_, [watch, refresh](QScreen* screen) {
    watch(screen);
    refresh();
  });
  QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, &screen_watch_, refresh);
}

QtDesktop::~QtDesktop() = default;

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

void QtDesktop::after_event() {
  if (window_) window_->refresh();
}


LocalDateTime QtDesktop::local_time() {
  const QDateTime now = QDateTime::currentDateTime();
  const QDate date = now.date();
  const QTime time = now.time();
  // Qt counts the week from Monday = 1 to Sunday = 7; the program from Sunday = 1.
  return {date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second(),
          time.msec(), date.dayOfWeek() % 7 + 1};
}

std::int64_t QtDesktop::milliseconds() { return clock_.elapsed(); }

void QtDesktop::sleep(int milliseconds) {
  if (milliseconds > 0) QThread::msleep(unsigned(milliseconds));
}

int QtDesktop::start_timer(int interval_ms, std::function<void()> on_tick) {
  auto timer = std::make_unique<QTimer>();
  timer->setInterval(interval_ms);
  timer->setTimerType(Qt::PreciseTimer);
  QTimer* raw = timer.get();
  QObject::connect(raw, &QTimer::timeout, [this, raw, on_tick = std::move(on_tick)] {
    // Qt does not deliver a timer again while its previous timeout is still being handled;
    // restarting gives it a fresh registration, so a nested loop inside this tick gets ticks.
    raw->start();
    on_tick();
    after_event();
  });
  raw->start();
  timers_.push_back(std::move(timer));
  return int(timers_.size()) - 1;
}

// The timer object stays: it may be the one whose timeout is running right now.
void QtDesktop::stop_timer(int id) {
  if (id < 0 || id >= int(timers_.size())) return;
  timers_[std::size_t(id)]->stop();
  timers_[std::size_t(id)]->disconnect();
}

void QtDesktop::run_event_loop() {
  if (quit_) return;
  QApplication::exec();
  quit_ = true;
}

void QtDesktop::process_pending_events() { QCoreApplication::processEvents(); }

void QtDesktop::request_quit() {
  quit_ = true;
  QCoreApplication::exit(0);
}

TPoint QtDesktop::cursor_position() {
  // Asked on the program's own connection, the keyboard with it, rather than through Qt,
  // whose reply reaches this thread by way of its event thread: fewer wake-ups at each tick.
  // Where Qt scales a screen, only Qt's answer is in the coordinates the program works in.
  const std::optional<TPoint> physical = x11_.pointer();
  if (physical && !qt_scales_a_screen()) return *physical;
  const QPoint position = QCursor::pos();
  return {position.x(), position.y()};
}

ScreenGrab QtDesktop::grab_screen(TBitmap& screen) {
  // The window was hidden through Qt's own connection: make sure the server has unmapped it
  // before this connection reads the screen.
  flush_qt_connection();
  x11_.sync();
  const TPoint size = x11_.screen_size();
  if (size.x <= 0 || size.y <= 0) return {};
  screen.SetSize(size.x, size.y);
  screen.BitsPerPixel = 32;
  return {x11_.grab_screen(screen.ScanLine(0), size.x), {}};
}

void QtDesktop::empty_clipboard() {
  // Gives up the selection; the print-screen's picture claims it again with a fresh time.
  QGuiApplication::clipboard()->clear();
}

bool QtDesktop::clipboard_picture(TBitmap& picture) {
  // While this program owns the clipboard, this is the picture it stored, shared, not copied.
  const QImage image = QGuiApplication::clipboard()->image();
  if (image.isNull()) return false;
  copy_into(image, picture);
  return true;
}

bool QtDesktop::set_clipboard_picture(const TBitmap& picture) {
  QImage image = pictures_.take(picture.Width(), picture.Height());
  if (!picture.Empty() && image.isNull()) return false;  // no memory for it
  copy_into(picture, image);
  catch_up_with_the_x_server();
  QGuiApplication::clipboard()->setImage(image);
  return QGuiApplication::clipboard()->ownsClipboard();
}

QWidget* QtDesktop::dialog_parent() const {
  QWidget* widget = window_ ? window_->widget() : nullptr;
  return widget && widget->isVisible() ? widget : nullptr;
}

int QtDesktop::show_message_box(const MessageBoxRequest& request) {
  MessageBox box(icon_of(request.kind), text_of(request.title), text_of(request.text), QMessageBox::NoButton,
                 dialog_parent());
  box.setTextFormat(Qt::PlainText);
  std::vector<QPushButton*> buttons;
  for (const std::string& caption : request.buttons)
    buttons.push_back(box.addButton(text_of(caption), QMessageBox::AcceptRole));
  if (request.default_button >= 0 && request.default_button < int(buttons.size()))
    box.setDefaultButton(buttons[std::size_t(request.default_button)]);
  if (request.cancel_button >= 0 && request.cancel_button < int(buttons.size()))
    box.setEscapeButton(buttons[std::size_t(request.cancel_button)]);
  box.exec();
  after_event();
  if (box.closed_by_close_box) return kClosedByCloseBox;
  for (std::size_t i = 0; i < buttons.size(); ++i)
    if (box.clickedButton() == buttons[i]) return int(i);
  return kClosedByCloseBox;
}

std::optional<TColor> QtDesktop::choose_color(TColor initial) {
  const QColor chosen = QColorDialog::getColor(to_qcolor(initial), dialog_parent(), QStringLiteral("色の設定"));
  after_event();
  if (!chosen.isValid()) return std::nullopt;
  return to_tcolor(chosen);
}

std::optional<std::string> QtDesktop::choose_open_file(const std::string& filter_name, const std::string& pattern) {
  // Qt reads a filter as "name (patterns)"; the name may already end with its patterns.
  QString filter = text_of(filter_name);
  const QString patterns = text_of(pattern).replace(';', ' ');
  if (!filter.endsWith("(" + patterns + ")")) filter += "(" + patterns + ")";
  const QString path = QFileDialog::getOpenFileName(dialog_parent(), QStringLiteral("開く"), QDir::currentPath(), filter);
  after_event();
  if (path.isEmpty()) return std::nullopt;
  return path.toStdString();
}

TIcon QtDesktop::load_icon_file(const std::string& path) {
  // An .ico file holds several pictures of one icon; the largest is the icon's own size.
  // Only icon files load, whatever their name says, as with the icon loader on Windows.
  QImageReader reader(text_of(path), "ico");
  QImage best;
  const int count = std::max(reader.imageCount(), 1);
  for (int index = 0; index < count; ++index) {
    if (index > 0 && !reader.jumpToImage(index)) break;
    const QImage image = reader.read();
    if (!image.isNull() && image.width() * image.height() > best.width() * best.height()) best = image;
  }
  if (best.isNull()) throw std::runtime_error("アイコンを読み込めません: " + path);
  return to_icon(best);
}

std::string QtDesktop::executable_path() { return QCoreApplication::applicationFilePath().toStdString(); }

void QtDesktop::start_new_instance() {
  QProcess::startDetached(QCoreApplication::applicationFilePath(), {}, QDir::currentPath());
}

bool QtDesktop::lock_working_folder(int wait_ms) { return lock_working_folder_of_process(wait_ms); }

std::unique_ptr<WindowPeer> QtDesktop::create_window_peer(TForm& form) {
  auto window = std::make_unique<QtWindow>([this] { return x11_.window_manager_running(); }, form,
                                           [this] { window_ = nullptr; });
  window_ = window.get();
  return window;
}
