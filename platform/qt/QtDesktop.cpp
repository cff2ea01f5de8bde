#include "platform/qt/QtDesktop.h"

#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImageReader>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <stdexcept>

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

}  // namespace

QtDesktop::QtDesktop(X11Display& x11, std::unique_ptr<SessionSource> source)
    : x11_(x11), source_(std::move(source)) {
  source_->on_trigger([this] { push_trigger(); });
}

QtDesktop::~QtDesktop() = default;

void QtDesktop::push_trigger() {
  if (pushed_trigger_) pushed_trigger_();
}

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
    source_->new_tick();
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


void QtDesktop::start_new_instance() {
  QProcess::startDetached(QCoreApplication::applicationFilePath(), {}, QDir::currentPath());
}

bool QtDesktop::lock_working_folder(int wait_ms) { return lock_working_folder_of_process(wait_ms); }

std::unique_ptr<WindowPeer> QtDesktop::create_window_peer(TForm& form) {
  auto window = std::make_unique<QtWindow>([this] { return x11_.window_manager_running(); }, form,
                                           [this] { window_ = nullptr; });
  window_ = window.get();
  window_->set_hiding(source_->window_stays_mapped() ? WindowHiding::Transparent : WindowHiding::Unmap);
  return window;
}
