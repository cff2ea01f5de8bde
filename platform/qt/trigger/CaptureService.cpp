#include "platform/qt/trigger/CaptureService.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QMetaObject>

#include <utility>

CaptureService::CaptureService(QDBusConnection bus, std::function<void()> on_capture)
    : bus_(std::move(bus)), on_capture_(std::move(on_capture)) {
  if (!bus_.isConnected()) {
    why_ = "セッションの D-Bus に接続できないため、デスクトップからの撮影の合図（Alt キーや "
           "velmorix --capture）は届きません。";
    return;
  }
  exported_ = bus_.registerVirtualObject(QString::fromLatin1(kVelmorixObjectPath), this);
  // The name is asked for without queueing and without letting another program take it over:
  // a second Velmorix learns at once that the first one has it.
  owns_name_ = bus_.registerService(QString::fromLatin1(kVelmorixBusName));
  if (!owns_name_)
    why_ = "別の Velmorix が動いているため、デスクトップからの撮影の合図（[Alt] だけを押して離す、"
           "velmorix --capture）はそちらに届きます。こちらの Velmorix を使うには、もう一方を終了してから起動し直して"
           "ください。";
  else if (!exported_)
    why_ = "D-Bus にオブジェクトを登録できなかったため、デスクトップからの撮影の合図は届きません。";
}

CaptureService::~CaptureService() {
  if (owns_name_) bus_.unregisterService(QString::fromLatin1(kVelmorixBusName));
  if (exported_) bus_.unregisterObject(QString::fromLatin1(kVelmorixObjectPath));
}

QString CaptureService::introspect(const QString&) const {
  return QStringLiteral("  <interface name=\"%1\">\n    <method name=\"Capture\"/>\n  </interface>\n")
      .arg(QString::fromLatin1(kVelmorixInterface));
}

bool CaptureService::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
  if (message.type() != QDBusMessage::MethodCallMessage) return false;
  if (message.path() != QLatin1String(kVelmorixObjectPath)) return false;
  const QString interface = message.interface();
  if (!interface.isEmpty() && interface != QLatin1String(kVelmorixInterface)) return false;
  if (message.member() != QLatin1String("Capture")) return false;
  if (!message.arguments().isEmpty()) {
    connection.send(message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("Capture takes no arguments")));
    return true;
  }
  connection.send(message.createReply());
  // The program runs the capture from its own event loop, never inside the D-Bus dispatch.
  QMetaObject::invokeMethod(this, [this] { if (on_capture_) on_capture_(); }, Qt::QueuedConnection);
  return true;
}

int request_capture(std::string& message) { return request_capture(QDBusConnection::sessionBus(), message); }

int request_capture(QDBusConnection bus, std::string& message) {
  if (!bus.isConnected()) {
    message = "velmorix: no session bus to reach a running Velmorix (" + bus.lastError().message().toStdString() + ").";
    return 1;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kVelmorixBusName),
                                                     QString::fromLatin1(kVelmorixObjectPath),
                                                     QString::fromLatin1(kVelmorixInterface), QStringLiteral("Capture"));
  // Nothing is started for the call: only a Velmorix that runs already answers.
  call.setAutoStartService(false);
  const QDBusMessage reply = bus.call(call, QDBus::Block, 2000);
  if (reply.type() == QDBusMessage::ReplyMessage) return 0;
  const QString error = reply.errorName();
  if (error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
      error == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
    message = "velmorix: no running Velmorix to capture (start Velmorix first).";
  } else {
    message = "velmorix: the running Velmorix did not take the capture request (" + reply.errorMessage().toStdString() + ").";
  }
  return 1;
}
