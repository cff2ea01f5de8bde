#include "platform/qt/portal/ScreenCastPortal.h"

#include "platform/qt/portal/PortalCommon.h"
#include "platform/qt/portal/PortalMessages.h"
#include "platform/qt/portal/PortalRequest.h"
#include "platform/qt/portal/UserConfigFile.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <algorithm>
#include <optional>

namespace {

constexpr char kScreenCast[] = "org.freedesktop.portal.ScreenCast";
// The portal's values for SelectSources.
constexpr uint kMonitor = 1;
constexpr uint kCursorMetadata = 4;
constexpr uint kPersistUntilRevoked = 2;
// The first version of the interface that keeps a grant (persist_mode, restore_token).
constexpr uint kPersistVersion = 4;

// A property of the portal's ScreenCast interface; none when it cannot be read, with `missing`
// set when the portal or the interface is not there (GDBus, as xdg-desktop-portal uses it,
// answers InvalidArgs for an interface it does not have).
std::optional<QVariant> screen_cast_property(QDBusConnection& bus, const char* name, int timeout_ms, QString& error,
                                             bool& missing) {
  QDBusMessage get =
      QDBusMessage::createMethodCall(QLatin1String(portal::kService), QLatin1String(portal::kPath),
                                     QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  get.setArguments({QLatin1String(kScreenCast), QLatin1String(name)});
  const QDBusMessage reply = bus.call(get, QDBus::Block, timeout_ms);
  if (reply.type() != QDBusMessage::ReplyMessage) {
    error = reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
    missing = portal::is_missing_portal_error(reply.errorName()) ||
              reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.InvalidArgs");
    return std::nullopt;
  }
  return reply.arguments().value(0).value<QDBusVariant>().variant();
}

// The text for an answer that is no success.
const char* why_of(portal::Answer::Kind kind) {
  switch (kind) {
    case portal::Answer::Kind::Declined:
      return portal::kScreenCastDeclinedMessage;
    case portal::Answer::Kind::TimedOut:
      return portal::kScreenCastNoAnswerMessage;
    case portal::Answer::Kind::NoPortal:
      return portal::kScreenCastMissingMessage;
    default:
      return portal::kScreenCastFailedMessage;
  }
}

}  // namespace

QList<ScreenCastStream> screen_cast_streams(const QVariant& streams) {
  QList<ScreenCastStream> result;
  if (!streams.canConvert<QDBusArgument>()) return result;
  const QDBusArgument argument = streams.value<QDBusArgument>();
  if (argument.currentSignature() != QLatin1String("a(ua{sv})")) return result;
  argument.beginArray();
  while (!argument.atEnd()) {
    ScreenCastStream stream;
    QVariantMap properties;
    argument.beginStructure();
    argument >> stream.node_id >> properties;
    argument.endStructure();
    // Position and size are (ii) pairs.
    const auto pair = [&properties](const char* key) -> std::optional<std::pair<int, int>> {
      const QVariant value = properties.value(QLatin1String(key));
      if (!value.canConvert<QDBusArgument>()) return std::nullopt;
      const QDBusArgument two = value.value<QDBusArgument>();
      if (two.currentSignature() != QLatin1String("(ii)")) return std::nullopt;
      int first = 0, second = 0;
      two.beginStructure();
      two >> first >> second;
      two.endStructure();
      return std::pair{first, second};
    };
    if (const auto position = pair("position")) stream.position = {position->first, position->second};
    if (const auto size = pair("size")) stream.size = {size->first, size->second};
    result << stream;
  }
  argument.endArray();
  return result;
}

bool is_usable_restore_token(const std::string& token) {
  return !token.empty() && token.size() <= 256 &&
         std::all_of(token.begin(), token.end(), [](unsigned char c) { return c > ' ' && c < 0x7f; });
}

RestoreGrant revoke_restore_grant(QDBusConnection bus, const std::string& token) {
  if (!bus.isConnected() || !is_usable_restore_token(token)) return RestoreGrant::NotReached;
  // The store is a service of the session that the bus starts when it is called.
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.impl.portal.PermissionStore"), QStringLiteral("/org/freedesktop/impl/portal/PermissionStore"),
      QStringLiteral("org.freedesktop.impl.portal.PermissionStore"), QStringLiteral("Delete"));
  call << QStringLiteral("screencast") << QString::fromStdString(token);
  const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
  if (reply.type() == QDBusMessage::ReplyMessage) return RestoreGrant::Revoked;
  if (reply.errorName() == QLatin1String("org.freedesktop.portal.Error.NotFound")) return RestoreGrant::NotKept;
  return RestoreGrant::NotReached;
}

ScreenCastPortal::ScreenCastPortal(QDBusConnection bus, PortalTimeouts timeouts)
    : bus_(std::move(bus)), timeouts_(timeouts) {}

ScreenCastPortal::~ScreenCastPortal() {
  if (session_.isEmpty()) return;
  bus_.call(QDBusMessage::createMethodCall(QLatin1String(portal::kService), session_, QLatin1String(portal::kSession),
                                           QStringLiteral("Close")),
            QDBus::NoBlock);
}

bool ScreenCastPortal::fail(const char* why, const QString& detail) {
  why_ = why;
  detail_ = detail;
  streams_.clear();
  pipewire_fd_ = {};
  return false;
}

bool ScreenCastPortal::open() {
  using Kind = portal::Answer::Kind;
  portal::register_portal_app_id(bus_);
  QString error;
  bool missing = false;
  const std::optional<QVariant> version = screen_cast_property(bus_, "version", timeouts_.call_ms, error, missing);
  if (!version) return fail(missing ? portal::kScreenCastMissingMessage : portal::kScreenCastFailedMessage, error);
  const std::optional<QVariant> cursor_modes =
      screen_cast_property(bus_, "AvailableCursorModes", timeouts_.call_ms, error, missing);
  if (!cursor_modes || (cursor_modes->toUInt() & kCursorMetadata) == 0)
    return fail(portal::kScreenCastNoCursorMessage, error);

  const QString session_token = portal::new_token();
  const portal::Answer created = portal::call_with_request(bus_, kScreenCast, QStringLiteral("CreateSession"), {},
                                                           {{QStringLiteral("session_handle_token"), session_token}},
                                                           timeouts_.call_ms, timeouts_.response_ms);
  if (created.kind != Kind::Answered) return fail(why_of(created.kind), created.error);
  session_ = created.results.value(QStringLiteral("session_handle")).toString();
  if (session_.isEmpty()) session_ = portal::session_path(bus_.baseService(), session_token);
  const QVariant session = QVariant::fromValue(QDBusObjectPath(session_));

  QVariantMap sources{{QStringLiteral("types"), kMonitor},
                      {QStringLiteral("multiple"), true},
                      {QStringLiteral("cursor_mode"), kCursorMetadata}};
  if (version->toUInt() >= kPersistVersion) {
    sources.insert(QStringLiteral("persist_mode"), kPersistUntilRevoked);
    const std::optional<std::string> token = read_user_config_file(kRestoreTokenFile, 256);
    if (token && is_usable_restore_token(*token))
      sources.insert(QStringLiteral("restore_token"), QString::fromStdString(*token));
  }
  const portal::Answer selected = portal::call_with_request(
      bus_, kScreenCast, QStringLiteral("SelectSources"), {session}, sources, timeouts_.call_ms, timeouts_.response_ms);
  if (selected.kind != Kind::Answered) return fail(why_of(selected.kind), selected.error);

  // Start shows the dialog when no grant is restored.
  const portal::Answer started = portal::call_with_request(
      bus_, kScreenCast, QStringLiteral("Start"), {session, QString()}, {}, timeouts_.call_ms, timeouts_.dialog_ms);
  if (started.kind != Kind::Answered) return fail(why_of(started.kind), started.error);
  streams_ = screen_cast_streams(started.results.value(QStringLiteral("streams")));
  if (streams_.isEmpty()) return fail(portal::kScreenCastFailedMessage, QStringLiteral("Start gave no streams"));
  const std::string new_token = started.results.value(QStringLiteral("restore_token")).toString().toStdString();
  if (is_usable_restore_token(new_token) && read_user_config_file(kRestoreTokenFile, 256) != new_token)
    save_user_config_file(kRestoreTokenFile, new_token);

  QDBusMessage remote =
      QDBusMessage::createMethodCall(QLatin1String(portal::kService), QLatin1String(portal::kPath),
                                     QLatin1String(kScreenCast), QStringLiteral("OpenPipeWireRemote"));
  remote.setArguments({session, QVariantMap{}});
  const QDBusMessage opened = bus_.call(remote, QDBus::Block, timeouts_.call_ms);
  if (opened.type() != QDBusMessage::ReplyMessage)
    return fail(portal::kScreenCastFailedMessage, opened.errorName() + QStringLiteral(": ") + opened.errorMessage());
  pipewire_fd_ = opened.arguments().value(0).value<QDBusUnixFileDescriptor>();
  if (!pipewire_fd_.isValid())
    return fail(portal::kScreenCastFailedMessage, QStringLiteral("OpenPipeWireRemote gave no file descriptor"));
  why_.clear();
  detail_.clear();
  return true;
}
