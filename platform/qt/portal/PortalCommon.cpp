#include "platform/qt/portal/PortalCommon.h"

#include <QDBusMessage>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>
#include <QVariantMap>

#include <atomic>

namespace portal {
namespace {

// The unique name as a path element: without its ':' and with '_' for '.'.
QString sender_element(const QString& unique_name) {
  QString element = unique_name.startsWith(QLatin1Char(':')) ? unique_name.mid(1) : unique_name;
  element.replace(QLatin1Char('.'), QLatin1Char('_'));
  return element;
}

QMutex& registration_mutex() {
  static QMutex mutex;
  return mutex;
}

// The connections (by name) that registered the application id.
QSet<QString>& registered_connections() {
  static QSet<QString> names;
  return names;
}

}  // namespace

QString request_path(const QString& unique_name, const QString& token) {
  return QStringLiteral("%1/request/%2/%3").arg(QLatin1String(kPath), sender_element(unique_name), token);
}

QString session_path(const QString& unique_name, const QString& token) {
  return QStringLiteral("%1/session/%2/%3").arg(QLatin1String(kPath), sender_element(unique_name), token);
}

QString new_token() {
  static std::atomic<unsigned> count = 0;
  const quint64 random = QRandomGenerator::system()->generate64();
  return QStringLiteral("velmorix%1_%2").arg(++count).arg(random, 16, 16, QLatin1Char('0'));
}

QDBusConnection session_connection() {
  return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("velmorix-portal"));
}

bool register_portal_app_id(QDBusConnection bus) {
  QMutexLocker lock(&registration_mutex());
  QSet<QString>& registered = registered_connections();
  const QString connection = bus.name();
  if (registered.contains(connection)) return true;
  QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                                     QLatin1String(kRegistry), QStringLiteral("Register"));
  call.setArguments({QLatin1String(kAppId), QVariantMap{}});
  const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
  registered.insert(connection);  // one try: a second Register is an error anyway
  return reply.type() == QDBusMessage::ReplyMessage;
}

void forget_portal_app_id(QDBusConnection bus) {
  QMutexLocker lock(&registration_mutex());
  registered_connections().remove(bus.name());
}

}  // namespace portal
