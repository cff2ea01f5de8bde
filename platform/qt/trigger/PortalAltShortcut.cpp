#include "platform/qt/trigger/PortalAltShortcut.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>

#include <atomic>
#include <utility>

QDBusArgument& operator<<(QDBusArgument& argument, const portal::Shortcut& shortcut) {
  argument.beginStructure();
  argument << shortcut.id << shortcut.properties;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, portal::Shortcut& shortcut) {
  argument.beginStructure();
  argument >> shortcut.id >> shortcut.properties;
  argument.endStructure();
  return argument;
}

namespace portal {
namespace {

// The unique name as a path element: without its ':' and with '_' for '.'.
QString sender_element(const QString& unique_name) {
  QString element = unique_name.startsWith(QLatin1Char(':')) ? unique_name.mid(1) : unique_name;
  element.replace(QLatin1Char('.'), QLatin1Char('_'));
  return element;
}

// What the user can do when the lone [Alt] cannot be had.
constexpr char kInstead[] =
    "システム設定の「ショートカット」で、コマンド「velmorix --capture」を好きなキーに割り当てて撮影することも"
    "できます。";

}  // namespace

void register_types() {
  static std::atomic<bool> done = false;
  if (done.exchange(true)) return;
  qDBusRegisterMetaType<Shortcut>();
  qDBusRegisterMetaType<Shortcuts>();
}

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

std::optional<QString> trigger_description(const QVariant& shortcuts, const QString& id) {
  register_types();
  if (!shortcuts.canConvert<QDBusArgument>()) return std::nullopt;
  const QDBusArgument argument = shortcuts.value<QDBusArgument>();
  if (argument.currentSignature() != QLatin1String("a(sa{sv})")) return std::nullopt;
  const Shortcuts list = qdbus_cast<Shortcuts>(argument);
  for (const Shortcut& shortcut : list)
    if (shortcut.id == id) return shortcut.properties.value(QStringLiteral("trigger_description")).toString();
  return std::nullopt;
}

bool trigger_is_alt(const QString& description) {
  // Plasma joins several triggers with ", " and names [Alt] alone "Alt" (QKeySequence's text);
  // other portals may name the key by its keysym.
  for (QString trigger : description.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    trigger = trigger.trimmed();
    if (trigger.compare(QLatin1String("Alt"), Qt::CaseInsensitive) == 0 ||
        trigger.compare(QLatin1String("Alt_L"), Qt::CaseInsensitive) == 0 ||
        trigger.compare(QLatin1String("Alt_R"), Qt::CaseInsensitive) == 0)
      return true;
  }
  return false;
}

bool register_portal_app_id(QDBusConnection bus) {
  static QMutex mutex;
  static QSet<QString> registered;
  QMutexLocker lock(&mutex);
  const QString connection = bus.name() + QLatin1Char('/') + bus.baseService();
  if (registered.contains(connection)) return true;
  QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                                     QLatin1String(kRegistry), QStringLiteral("Register"));
  call.setArguments({QLatin1String(kAppId), QVariantMap{}});
  const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
  registered.insert(connection);  // one try: a second Register is an error anyway
  return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace portal

PortalAltShortcut::PortalAltShortcut(QDBusConnection bus, std::function<void()> on_capture,
                                     std::function<void(const std::string&)> on_why)
    : bus_(std::move(bus)), on_capture_(std::move(on_capture)), on_why_(std::move(on_why)) {
  portal::register_types();
}

PortalAltShortcut::~PortalAltShortcut() {
  if (!request_.isEmpty()) watch_request({});
  bus_.disconnect(QLatin1String(portal::kService), QLatin1String(portal::kPath), QLatin1String(portal::kGlobalShortcuts),
                  QStringLiteral("Activated"), this,
                  SLOT(on_activated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
  if (!session_.isEmpty()) {
    const QDBusMessage close = QDBusMessage::createMethodCall(QLatin1String(portal::kService), session_,
                                                              QLatin1String(portal::kSession), QStringLiteral("Close"));
    bus_.call(close, QDBus::NoBlock);
  }
}

void PortalAltShortcut::start() {
  if (stage_ != Stage::Idle) return;
  if (!bus_.isConnected()) {
    fail(std::string("セッションの D-Bus に接続できないため、[Alt] だけで撮影する設定ができません。") + portal::kInstead);
    return;
  }
  portal::register_portal_app_id(bus_);
  bus_.connect(QLatin1String(portal::kService), QLatin1String(portal::kPath), QLatin1String(portal::kGlobalShortcuts),
               QStringLiteral("Activated"), this, SLOT(on_activated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
  stage_ = Stage::CreatingSession;
  call_with_request(QStringLiteral("CreateSession"), {},
                    {{QStringLiteral("session_handle_token"), portal::new_token()}});
}

void PortalAltShortcut::watch_request(const QString& path) {
  if (!request_.isEmpty())
    bus_.disconnect(QLatin1String(portal::kService), request_, QLatin1String(portal::kRequest), QStringLiteral("Response"),
                    this, SLOT(on_response(uint, QVariantMap)));
  request_ = path;
  if (!request_.isEmpty())
    bus_.connect(QLatin1String(portal::kService), request_, QLatin1String(portal::kRequest), QStringLiteral("Response"),
                 this, SLOT(on_response(uint, QVariantMap)));
}

void PortalAltShortcut::call_with_request(const QString& method, QVariantList arguments, QVariantMap options) {
  const QString token = portal::new_token();
  options.insert(QStringLiteral("handle_token"), token);
  watch_request(portal::request_path(bus_.baseService(), token));
  arguments << options;
  QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(portal::kService), QLatin1String(portal::kPath),
                                                     QLatin1String(portal::kGlobalShortcuts), method);
  call.setArguments(arguments);
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, method] {
    watcher->deleteLater();
    const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
    if (reply.isError()) {
      fail("デスクトップのショートカットの仕組み（GlobalShortcuts ポータル）が " + method.toStdString() +
           " に答えませんでした（" + reply.error().message().toStdString() + "）。そのため [Alt] だけでは撮影されません。" +
           portal::kInstead);
      return;
    }
    // An older portal picks the path itself: the Response comes there.
    const QString handle = reply.value().path();
    if (handle != request_) watch_request(handle);
  });
}

void PortalAltShortcut::on_response(uint response, const QVariantMap& results) {
  watch_request({});
  if (stage_ == Stage::CreatingSession) {
    session_ = results.value(QStringLiteral("session_handle")).toString();
    if (response != 0 || session_.isEmpty()) {
      fail("デスクトップのショートカットの仕組み（GlobalShortcuts ポータル）でセッションを作れませんでした（応答 " +
           std::to_string(response) + "）。そのため [Alt] だけでは撮影されません。" + portal::kInstead);
      return;
    }
    stage_ = Stage::Binding;
    const portal::Shortcuts shortcuts{
        {QLatin1String(portal::kShortcutId),
         {{QStringLiteral("description"), QStringLiteral("スクリーンショットを撮る（Velmorix）")},
          {QStringLiteral("preferred_trigger"), QLatin1String(portal::kPreferredTrigger)}}}};
    call_with_request(QStringLiteral("BindShortcuts"),
                      {QVariant::fromValue(QDBusObjectPath(session_)), QVariant::fromValue(shortcuts), QString()}, {});
    return;
  }
  if (stage_ == Stage::Binding) {
    if (response != 0) {
      fail("[Alt] だけで撮影するショートカットが登録されませんでした（取り消されたか、失敗しました）。" +
           std::string(portal::kInstead));
      return;
    }
    const std::optional<QString> trigger =
        portal::trigger_description(results.value(QStringLiteral("shortcuts")), QLatin1String(portal::kShortcutId));
    trigger_ = trigger.value_or(QString());
    stage_ = Stage::Bound;
    if (!trigger) {
      fail("[Alt] だけで撮影するショートカットが登録されませんでした。" + std::string(portal::kInstead));
    } else if (!portal::trigger_is_alt(*trigger)) {
      // Bound all the same: the user chose another key in the system settings, and it works.
      stage_ = Stage::Bound;
      const std::string now = trigger->isEmpty() ? std::string("どのキーにも割り当てられていません")
                                                 : "「" + trigger->toStdString() + "」に割り当てられています";
      if (on_why_)
        on_why_("Velmorix の撮影のショートカットは、[Alt] ではなく" + now +
                "。[Alt] だけで撮影したいときは、システム設定の「ショートカット」で Velmorix の「スクリーンショットを撮る」に "
                "Alt キーを割り当ててください。");
    }
  }
}

void PortalAltShortcut::on_activated(const QDBusObjectPath& session, const QString& shortcut_id, qulonglong,
                                     const QVariantMap&) {
  if (session_.isEmpty() || session.path() != session_) return;
  if (shortcut_id != QLatin1String(portal::kShortcutId)) return;
  if (on_capture_) on_capture_();
}

void PortalAltShortcut::fail(const std::string& why) {
  stage_ = Stage::Failed;
  if (on_why_) on_why_(why);
}
