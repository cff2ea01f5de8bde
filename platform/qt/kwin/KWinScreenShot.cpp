#include "platform/qt/kwin/KWinScreenShot.h"

#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QElapsedTimer>

#include <fcntl.h>
#include <unistd.h>

#include "platform/qt/kwin/CursorPicture.h"
#include "platform/qt/kwin/RawPicture.h"

namespace {

// Options of ScreenShot2's requests, as KWin names them.
const QString kNativeResolution = QStringLiteral("native-resolution");
const QString kIncludeCursor = QStringLiteral("include-cursor");
// Leaves out the windows of the calling process; KWin knows it from ScreenShot2 version 5 on.
const QString kHideCallerWindows = QStringLiteral("hide-caller-windows");
constexpr unsigned kFirstVersionHidingCaller = 5;
// CaptureWorkspace came with version 3.
constexpr unsigned kFirstVersionWithWorkspace = 3;

// The area around the pointer that the cursor's picture is told from: the cursor's hot spot
// lies anywhere in its picture, at most the largest picture away from the corner.
constexpr int kCursorMargin = kLargestCursorPicture;
constexpr int kCursorArea = 2 * kLargestCursorPicture;

// Both ends of a pipe, closed when they go.
struct Pipe {
  int read_end = -1, write_end = -1;
  Pipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) == 0) {
      read_end = ends[0];
      write_end = ends[1];
    }
  }
  ~Pipe() {
    close_write_end();
    if (read_end >= 0) ::close(read_end);
  }
  void close_write_end() {
    if (write_end >= 0) ::close(write_end);
    write_end = -1;
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
};

const char* const kNotAuthorised =
    "KWin が画面の取り込みを許可しませんでした。KWin はアプリケーションメニューに登録されたプログラムにだけ"
    "画面を渡します。アプリケーションメニューの Velmorix から起動して下さい。";
const char* const kNoInterface =
    "この KWin には画面を取り込むためのインターフェース (org.kde.KWin.ScreenShot2) がありません。"
    "KDE Plasma 5.27 以降の KWin で使って下さい。";
const char* const kNoAnswer =
    "KWin が数秒待っても画面の画像を返しませんでした。しばらくしてからもう一度取り込んで下さい。";
const char* const kIncomplete =
    "KWin から取得した画面の画像が不完全だったため、使いませんでした。もう一度取り込んで下さい。";
const char* const kNoBus =
    "セッションの D-Bus に接続できないため、KWin に画面を頼めません。デスクトップのセッションの中から起動して下さい。";
const char* const kCancelled = "KWin が画面の取り込みを取り消しました。もう一度取り込んで下さい。";

}  // namespace

std::string screenshot_failure_text(const QString& name) {
  if (name == QLatin1String("org.kde.KWin.ScreenShot2.Error.NoAuthorized")) return kNotAuthorised;
  if (name == QLatin1String("org.kde.KWin.ScreenShot2.Error.Cancelled")) return kCancelled;
  if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
      name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
      name == QLatin1String("org.freedesktop.DBus.Error.UnknownObject") ||
      name == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface") ||
      name == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") ||
      name == QLatin1String("org.freedesktop.DBus.Error.UnknownProperty"))
    return kNoInterface;
  if (name == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
      name == QLatin1String("org.freedesktop.DBus.Error.Timeout") ||
      name == QLatin1String("org.freedesktop.DBus.Error.TimedOut"))
    return kNoAnswer;
  if (name == QLatin1String("org.freedesktop.DBus.Error.Disconnected")) return kNoBus;
  return std::string("KWin が画面の取り込みに失敗しました (") + name.toStdString() + ")。もう一度取り込んで下さい。";
}

struct KWinScreenShot::Picture {
  RawPicture raw;
};

KWinScreenShot::KWinScreenShot(QDBusConnection bus, int timeout_ms, int area_timeout_ms)
    : bus_(std::move(bus)), timeout_ms_(timeout_ms), area_timeout_ms_(area_timeout_ms) {}

std::optional<unsigned> KWinScreenShot::version() {
  if (version_) return version_;
  if (!bus_.isConnected()) {
    failure_ = kNoBus;
    return std::nullopt;
  }
  QDBusMessage ask = QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                                    QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Get"));
  ask << QLatin1String(kInterface) << QStringLiteral("Version");
  const QDBusMessage reply = bus_.call(ask, QDBus::Block, timeout_ms_);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    failure_ = reply.type() == QDBusMessage::ErrorMessage ? screenshot_failure_text(reply.errorName()) : kNoAnswer;
    return std::nullopt;
  }
  bool ok = false;
  const unsigned number = reply.arguments().first().value<QDBusVariant>().variant().toUInt(&ok);
  if (!ok) {
    failure_ = kNoInterface;
    return std::nullopt;
  }
  version_ = number;
  return version_;
}

QVariantMap KWinScreenShot::options(bool include_cursor, bool leave_out_own) {
  QVariantMap options;
  options.insert(kNativeResolution, true);
  options.insert(kIncludeCursor, include_cursor);
  if (version_ && *version_ >= kFirstVersionHidingCaller) options.insert(kHideCallerWindows, leave_out_own);
  return options;
}

bool KWinScreenShot::capture(const QString& method, const QVariantList& leading_arguments, const QVariantMap& options,
                             int timeout_ms, Picture& picture) {
  failure_.clear();
  Pipe pipe;
  if (pipe.read_end < 0) {
    failure_ = kIncomplete;
    return false;
  }
  QElapsedTimer clock;
  clock.start();
  QDBusMessage reply;
  {
    // The request holds its own copy of the write end; both go before the pipe is read, so that
    // a KWin that stops writing ends the read instead of leaving it waiting.
    QDBusMessage request = QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                                          QLatin1String(kInterface), method);
    QVariantList arguments = leading_arguments;
    arguments << options << QVariant::fromValue(QDBusUnixFileDescriptor(pipe.write_end));
    request.setArguments(arguments);
    pipe.close_write_end();
    reply = bus_.call(request, QDBus::Block, timeout_ms);
  }
  if (reply.type() == QDBusMessage::ErrorMessage) {
    failure_ = screenshot_failure_text(reply.errorName());
    return false;
  }
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    failure_ = kNoAnswer;
    return false;
  }
  const QVariantMap description = qdbus_cast<QVariantMap>(reply.arguments().first());
  if (!describe_raw_picture(description, picture.raw)) {
    failure_ = kIncomplete;
    return false;
  }
  const int left = int(std::max<qint64>(0, timeout_ms - clock.elapsed()));
  switch (read_pipe(pipe.read_end, raw_picture_size(picture.raw), picture.raw.bytes, left)) {
    case PipeRead::Complete:
      break;
    case PipeRead::TimedOut:
      failure_ = kNoAnswer;
      return false;
    case PipeRead::Ended:
    case PipeRead::Failed:
      failure_ = kIncomplete;
      return false;
  }
  return true;
}

ScreenGrab KWinScreenShot::grab_workspace(TBitmap& screen) {
  if (!bus_.isConnected()) return {false, kNoBus};
  const std::optional<unsigned> known = version();
  if (!known) return {false, failure_};
  if (*known < kFirstVersionWithWorkspace) return {false, kNoInterface};
  Picture picture;
  // The bytes of the last workspace picture take the next one: capture after capture, no fresh
  // memory (a fresh block of a screen's size costs page faults and leaves the heap larger).
  picture.raw.bytes.swap(workspace_bytes_);
  const bool captured = capture(QStringLiteral("CaptureWorkspace"), {}, options(false, true), timeout_ms_, picture);
  const bool copied = captured && copy_raw_picture(picture.raw, screen);
  workspace_bytes_.swap(picture.raw.bytes);
  if (!captured) return {false, failure_};
  if (!copied) return {false, kIncomplete};
  return {true, {}};
}

QImage KWinScreenShot::grab_area(int x, int y, int width, int height, bool include_cursor) {
  if (!bus_.isConnected()) {
    failure_ = kNoBus;
    return QImage();
  }
  if (width <= 0 || height <= 0) return QImage();
  version();  // whether this KWin can leave out the program's own windows
  Picture picture;
  if (!capture(QStringLiteral("CaptureArea"), {x, y, unsigned(width), unsigned(height)}, options(include_cursor, false),
               area_timeout_ms_, picture))
    return QImage();
  return raw_picture_image(picture.raw);
}

std::optional<TIcon> KWinScreenShot::cursor_picture(TPoint at) {
  const int x = at.x - kCursorMargin, y = at.y - kCursorMargin;
  const QImage with_cursor = grab_area(x, y, kCursorArea, kCursorArea, true);
  if (with_cursor.isNull()) return std::nullopt;
  const QImage without_cursor = grab_area(x, y, kCursorArea, kCursorArea, false);
  if (without_cursor.isNull()) return std::nullopt;
  return cursor_from_difference(with_cursor, without_cursor);
}
