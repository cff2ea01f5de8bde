#include "platform/qt/mutter/MutterScreenCast.h"

#include <QCoreApplication>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QThread>

namespace {

const char* const kNoScreenCastMessage =
    "この GNOME には画面を取り込むためのインターフェース (org.gnome.Mutter.ScreenCast) が"
    "ないか、このプログラムの知らない形をしています。GNOME 43 以降の GNOME Wayland セッションで使って下さい。";
const char* const kMutterNoAnswerMessage =
    "mutter が数秒待っても画面の録画を始めませんでした。しばらくしてからもう一度取り込んで下さい。";
const char* const kNoSessionBusMessage =
    "セッションの D-Bus に接続できないため、mutter に画面を頼めません。デスクトップのセッションの中から起動して下さい。";

// mutter's cursor mode that sends the cursor beside the frame.
constexpr unsigned kCursorAsMetadata = 2;

bool is_silence(const QString& name) {
  return name == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
         name == QLatin1String("org.freedesktop.DBus.Error.Timeout") ||
         name == QLatin1String("org.freedesktop.DBus.Error.TimedOut") ||
         name == QLatin1String("org.freedesktop.DBus.Error.Disconnected");
}

bool is_missing(const QString& name) {
  return name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
         name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
         name == QLatin1String("org.freedesktop.DBus.Error.UnknownObject") ||
         name == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface") ||
         name == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") ||
         name == QLatin1String("org.freedesktop.DBus.Error.UnknownProperty") ||
         name == QLatin1String("org.freedesktop.DBus.Error.InvalidArgs");
}

}  // namespace

std::string screen_cast_failure_text(const QString& name) {
  if (is_missing(name)) return kNoScreenCastMessage;
  if (name == QLatin1String("org.freedesktop.DBus.Error.Disconnected")) return kNoSessionBusMessage;
  if (is_silence(name)) return kMutterNoAnswerMessage;
  return std::string("mutter が画面の録画を断りました (") + name.toStdString() + ")。もう一度取り込んで下さい。";
}

MutterScreenCast::MutterScreenCast(QDBusConnection bus, int timeout_ms) : bus_(std::move(bus)), timeout_ms_(timeout_ms) {}

MutterScreenCast::~MutterScreenCast() { stop(); }

QDBusMessage MutterScreenCast::call(const QString& path, const QString& interface, const QString& method,
                                    const QVariantList& arguments) {
  QDBusMessage request = QDBusMessage::createMethodCall(QLatin1String(kService), path, interface, method);
  request.setArguments(arguments);
  return bus_.call(request, QDBus::Block, timeout_ms_);
}

MutterScreenCast::Outcome MutterScreenCast::fail_with(const QDBusMessage& reply) {
  if (reply.type() == QDBusMessage::ErrorMessage) {
    failure_ = screen_cast_failure_text(reply.errorName());
    if (is_missing(reply.errorName())) return Outcome::Missing;
    return is_silence(reply.errorName()) ? Outcome::Silent : Outcome::Refused;
  }
  failure_ = kNoScreenCastMessage;  // a reply of another shape
  return Outcome::Missing;
}

std::optional<int> MutterScreenCast::version() {
  if (version_) return version_;
  if (!bus_.isConnected()) {
    failure_ = kNoSessionBusMessage;
    return std::nullopt;
  }
  const QDBusMessage reply = call(QLatin1String(kPath), QStringLiteral("org.freedesktop.DBus.Properties"),
                                  QStringLiteral("Get"), {QLatin1String(kInterface), QStringLiteral("Version")});
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    failure_ = reply.type() == QDBusMessage::ErrorMessage ? screen_cast_failure_text(reply.errorName()) : kMutterNoAnswerMessage;
    return std::nullopt;
  }
  const QVariant value = reply.arguments().first().value<QDBusVariant>().variant();
  if (value.metaType().id() != QMetaType::Int) {
    failure_ = kNoScreenCastMessage;
    return std::nullopt;
  }
  version_ = value.toInt();
  return version_;
}

MutterScreenCast::Outcome MutterScreenCast::start(const std::vector<std::string>& connectors,
                                                  std::vector<std::uint32_t>& nodes) {
  stop();
  failure_.clear();
  nodes.clear();
  if (!bus_.isConnected()) {
    failure_ = kNoSessionBusMessage;
    return Outcome::Silent;
  }
  const std::optional<int> known = version();
  if (!known) return failure_ == kMutterNoAnswerMessage || failure_ == kNoSessionBusMessage ? Outcome::Silent : Outcome::Missing;
  if (*known < kFirstVersionWithCursorModes || connectors.empty()) {
    failure_ = kNoScreenCastMessage;
    return Outcome::Missing;
  }

  const QDBusMessage created =
      call(QLatin1String(kPath), QLatin1String(kInterface), QStringLiteral("CreateSession"), {QVariantMap()});
  if (created.type() != QDBusMessage::ReplyMessage || created.signature() != QLatin1String("o")) return fail_with(created);
  session_ = created.arguments().first().value<QDBusObjectPath>().path();

  for (const std::string& connector : connectors) {
    QVariantMap properties;
    properties.insert(QStringLiteral("cursor-mode"), kCursorAsMetadata);
    const QDBusMessage recorded = call(session_, QLatin1String(kSessionInterface), QStringLiteral("RecordMonitor"),
                                       {QString::fromStdString(connector), properties});
    if (recorded.type() != QDBusMessage::ReplyMessage || recorded.signature() != QLatin1String("o")) {
      const Outcome outcome = fail_with(recorded);
      stop();
      return outcome;
    }
    const QString path = recorded.arguments().first().value<QDBusObjectPath>().path();
    stream_paths_.push_back(path);
    stream_nodes_.emplace_back();
    // Listened to before Start: the node is announced as the recording starts.
    bus_.connect(QString(), path, QLatin1String(kStreamInterface), QStringLiteral("PipeWireStreamAdded"),
                 this, SLOT(stream_added(QDBusMessage)));
  }

  // Start is sent without blocking, so that its answer and the announcements that follow it are
  // waited for together, within one time limit.
  QDBusMessage start_request = QDBusMessage::createMethodCall(QLatin1String(kService), session_,
                                                              QLatin1String(kSessionInterface), QStringLiteral("Start"));
  QDBusPendingCall started = bus_.asyncCall(start_request, timeout_ms_);
  QElapsedTimer clock;
  clock.start();
  const auto all_known = [this] {
    for (const auto& node : stream_nodes_)
      if (!node) return false;
    return true;
  };
  // The announcements reach this object as queued calls; only those are delivered here (Qt hands
  // on a connection's signals once the program's event loop has run).
  while (!(started.isFinished() && (started.isError() || all_known())) && clock.elapsed() < timeout_ms_) {
    QThread::msleep(1);
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
  }
  if (started.isFinished() && started.isError()) {
    const Outcome outcome = fail_with(started.reply());
    stop();
    return outcome;
  }
  if (!started.isFinished() || !all_known()) {
    failure_ = kMutterNoAnswerMessage;
    stop();
    return Outcome::Silent;
  }
  for (const auto& node : stream_nodes_) nodes.push_back(*node);
  return Outcome::Started;
}

void MutterScreenCast::stream_added(const QDBusMessage& message) {
  if (message.arguments().size() != 1) return;
  bool ok = false;
  const std::uint32_t node = message.arguments().first().toUInt(&ok);
  if (!ok) return;
  for (std::size_t index = 0; index < stream_paths_.size(); ++index)
    if (stream_paths_[index] == message.path()) stream_nodes_[index] = node;
}

void MutterScreenCast::forget_streams() {
  for (const QString& path : stream_paths_)
    bus_.disconnect(QString(), path, QLatin1String(kStreamInterface),
                    QStringLiteral("PipeWireStreamAdded"), this, SLOT(stream_added(QDBusMessage)));
  stream_paths_.clear();
  stream_nodes_.clear();
}

void MutterScreenCast::stop() {
  forget_streams();
  if (session_.isEmpty()) return;
  // Nobody waits for the answer: the session ends whether or not mutter replies.
  QDBusMessage request = QDBusMessage::createMethodCall(QLatin1String(kService), session_,
                                                        QLatin1String(kSessionInterface), QStringLiteral("Stop"));
  bus_.send(request);
  session_.clear();
  // Announcements that came late are of no use any more.
  QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
}
