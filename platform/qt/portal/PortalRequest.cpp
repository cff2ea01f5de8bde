#include "platform/qt/portal/PortalRequest.h"

#include "platform/qt/portal/PortalCommon.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace portal {
namespace {

// Catches the Response of one request on its own thread and hands it to the waiting one.
class ResponseCatcher : public QObject {
  Q_OBJECT

 public:
  // Waits until the Response came or `deadline` passed; true when it came.
  bool wait_until(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    return answered_.wait_until(lock, deadline, [this] { return came_; });
  }
  uint response() {
    std::lock_guard lock(mutex_);
    return response_;
  }
  QVariantMap results() {
    std::lock_guard lock(mutex_);
    return results_;
  }

 public Q_SLOTS:
  void on_response(uint response, const QVariantMap& results) {
    {
      std::lock_guard lock(mutex_);
      if (came_) return;
      came_ = true;
      response_ = response;
      results_ = results;
    }
    answered_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable answered_;
  bool came_ = false;
  uint response_ = 2;
  QVariantMap results_;
};

// A Response subscription on `path` for as long as it lives.
class ResponseSubscription {
 public:
  ResponseSubscription(QDBusConnection bus, ResponseCatcher& catcher, QString path)
      : bus_(std::move(bus)), catcher_(catcher), path_(std::move(path)) {
    bus_.connect(QLatin1String(kService), path_, QLatin1String(kRequest), QStringLiteral("Response"), &catcher_,
                 SLOT(on_response(uint, QVariantMap)));
  }
  ~ResponseSubscription() {
    bus_.disconnect(QLatin1String(kService), path_, QLatin1String(kRequest), QStringLiteral("Response"), &catcher_,
                    SLOT(on_response(uint, QVariantMap)));
  }
  ResponseSubscription(const ResponseSubscription&) = delete;
  ResponseSubscription& operator=(const ResponseSubscription&) = delete;

 private:
  QDBusConnection bus_;
  ResponseCatcher& catcher_;
  QString path_;
};

void close_request(QDBusConnection& bus, const QString& path) {
  bus.call(
      QDBusMessage::createMethodCall(QLatin1String(kService), path, QLatin1String(kRequest), QStringLiteral("Close")),
      QDBus::NoBlock);
}

}  // namespace

bool is_missing_portal_error(const QString& error_name) {
  static const char* const kMissing[] = {
      "org.freedesktop.DBus.Error.ServiceUnknown", "org.freedesktop.DBus.Error.NameHasNoOwner",
      "org.freedesktop.DBus.Error.UnknownMethod",  "org.freedesktop.DBus.Error.UnknownInterface",
      "org.freedesktop.DBus.Error.UnknownObject",
  };
  for (const char* missing : kMissing)
    if (error_name == QLatin1String(missing)) return true;
  // The bus could not start the portal (not installed as it should be, or it crashed at once).
  return error_name.startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn."));
}

Answer call_with_request(QDBusConnection bus, const char* interface, const QString& method, QVariantList arguments,
                         QVariantMap options, int call_ms, int response_ms) {
  Answer answer;
  if (!bus.isConnected()) {
    answer.kind = Answer::Kind::NoPortal;
    answer.error = QStringLiteral("no session bus");
    return answer;
  }
  QThread thread;
  ResponseCatcher catcher;
  catcher.moveToThread(&thread);
  thread.start();
  struct StopThread {
    QThread& thread;
    ~StopThread() {
      thread.quit();
      thread.wait();
    }
  } stop_thread{thread};

  const QString token = new_token();
  options.insert(QStringLiteral("handle_token"), token);
  const QString expected = request_path(bus.baseService(), token);
  // Subscribed before the call, so that a Response sent at once is not missed.
  ResponseSubscription subscription(bus, catcher, expected);
  arguments << options;
  QDBusMessage call =
      QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath), QLatin1String(interface), method);
  call.setArguments(arguments);
  const QDBusMessage reply = bus.call(call, QDBus::Block, call_ms);
  if (reply.type() != QDBusMessage::ReplyMessage) {
    answer.error = method + QStringLiteral(": ") + reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
    if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
        reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.Timeout"))
      answer.kind = Answer::Kind::TimedOut;
    else
      answer.kind = is_missing_portal_error(reply.errorName()) ? Answer::Kind::NoPortal : Answer::Kind::Failed;
    return answer;
  }
  // A portal older than handle_token picks the path itself; its Response comes there.
  const QString handle = reply.arguments().value(0).value<QDBusObjectPath>().path();
  std::optional<ResponseSubscription> own_path;
  if (!handle.isEmpty() && handle != expected) own_path.emplace(bus, catcher, handle);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(response_ms);
  if (!catcher.wait_until(deadline)) {
    close_request(bus, handle.isEmpty() ? expected : handle);
    answer.kind = Answer::Kind::TimedOut;
    answer.error = method + QStringLiteral(": no Response before the deadline");
    return answer;
  }
  switch (catcher.response()) {
    case 0:
      answer.kind = Answer::Kind::Answered;
      answer.results = catcher.results();
      break;
    case 1:
      answer.kind = Answer::Kind::Declined;
      answer.error = method + QStringLiteral(": declined");
      break;
    default:
      answer.kind = Answer::Kind::Failed;
      answer.error = method + QStringLiteral(": response %1").arg(catcher.response());
      break;
  }
  return answer;
}

}  // namespace portal

#include "PortalRequest.moc"
