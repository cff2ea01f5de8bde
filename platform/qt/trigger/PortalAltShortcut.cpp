#include "platform/qt/trigger/PortalAltShortcut.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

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
  if (!portal_watch_) {
    portal_watch_ = new QDBusServiceWatcher(QLatin1String(portal::kService), bus_,
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(portal_watch_, &QDBusServiceWatcher::serviceOwnerChanged, this, &PortalAltShortcut::on_portal_owner_changed);
  }
  // The registration comes first (and has the bus start the portal if it does not run yet).
  portal::register_portal_app_id(bus_);
  // Subscribed anew at each start, once the portal runs: Qt ties a subscription to the owner
  // the portal's name has when it is made (seen: a restarted portal's Activated did not arrive
  // through the old subscription).
  bus_.disconnect(QLatin1String(portal::kService), QLatin1String(portal::kPath), QLatin1String(portal::kGlobalShortcuts),
                  QStringLiteral("Activated"), this, SLOT(on_activated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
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
  const QString expected = portal::request_path(bus_.baseService(), token);
  watch_request(expected);
  arguments << options;
  QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(portal::kService), QLatin1String(portal::kPath),
                                                     QLatin1String(portal::kGlobalShortcuts), method);
  call.setArguments(arguments);
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  ++calls_waiting_;
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, method, expected, generation = generation_] {
    watcher->deleteLater();
    --calls_waiting_;
    if (generation != generation_) return;  // a call to the portal that went away
    const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
    if (reply.isError()) {
      fail("デスクトップのショートカットの仕組み（GlobalShortcuts ポータル）が " + method.toStdString() +
           " に答えませんでした（" + reply.error().name().toStdString() + "）。そのため [Alt] だけでは撮影されません。" +
           portal::kInstead);
      return;
    }
    // An older portal picks the path itself: the Response comes there. Only while this call's
    // Response is still awaited: it may have come before this reply, and the next call's
    // request be awaited now.
    const QString handle = reply.value().path();
    if (request_ == expected && handle != expected) watch_request(handle);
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
    // A binding made at an earlier start is the user's now (kept per application id, perhaps
    // changed in the system settings): it is listed, not bound again. Binding again would open
    // the system settings' shortcuts page at every start on Plasma 6.3.
    stage_ = Stage::Listing;
    call_with_request(QStringLiteral("ListShortcuts"), {QVariant::fromValue(QDBusObjectPath(session_))}, {});
    return;
  }
  if (stage_ == Stage::Listing) {
    const bool listed = response == 0 && portal::trigger_description(results.value(QStringLiteral("shortcuts")),
                                                                     QLatin1String(portal::kShortcutId));
    if (listed) {
      take_bound_trigger(results);
      return;
    }
    bind();
    return;
  }
  if (stage_ == Stage::Binding) {
    if (response != 0) {
      fail("[Alt] だけで撮影するショートカットが登録されませんでした（取り消されたか、失敗しました）。" +
           std::string(portal::kInstead));
      return;
    }
    take_bound_trigger(results);
  }
}

void PortalAltShortcut::bind() {
  stage_ = Stage::Binding;
  const portal::Shortcuts shortcuts{
      {QLatin1String(portal::kShortcutId),
       {{QStringLiteral("description"), QString::fromUtf8(portal::kShortcutDescription)},
        {QStringLiteral("preferred_trigger"), QLatin1String(portal::kPreferredTrigger)}}}};
  call_with_request(QStringLiteral("BindShortcuts"),
                    {QVariant::fromValue(QDBusObjectPath(session_)), QVariant::fromValue(shortcuts), QString()}, {});
}

void PortalAltShortcut::take_bound_trigger(const QVariantMap& results) {
  const std::optional<QString> trigger =
      portal::trigger_description(results.value(QStringLiteral("shortcuts")), QLatin1String(portal::kShortcutId));
  trigger_ = trigger.value_or(QString());
  stage_ = Stage::Bound;
  if (!trigger) {
    fail("[Alt] だけで撮影するショートカットが登録されませんでした。" + std::string(portal::kInstead));
  } else if (!portal::trigger_is_alt(*trigger)) {
    // Bound all the same: the user chose another key in the system settings, and it works.
    const std::string now = trigger->isEmpty() ? std::string("どのキーにも割り当てられていません")
                                               : "「" + trigger->toStdString() + "」に割り当てられています";
    if (on_why_)
      on_why_("Velmorix の撮影のショートカットは、[Alt] ではなく" + now +
              "。[Alt] だけで撮影したいときは、システム設定の「ショートカット」で Velmorix の「スクリーンショットを撮る」に "
              "Alt キーを割り当ててください。");
  }
}

void PortalAltShortcut::on_activated(const QDBusObjectPath& session, const QString& shortcut_id, qulonglong,
                                     const QVariantMap&) {
  if (session_.isEmpty() || session.path() != session_) return;
  if (shortcut_id != QLatin1String(portal::kShortcutId)) return;
  if (on_capture_) on_capture_();
}

void PortalAltShortcut::on_portal_owner_changed(const QString&, const QString& old_owner, const QString& new_owner) {
  // The bus starting the portal for our first call is no restart: only a portal that goes away
  // after the start makes a new session needed once one is back.
  if (!old_owner.isEmpty() && stage_ != Stage::Idle) portal_gone_ = true;
  if (new_owner.isEmpty() || !portal_gone_) return;
  portal_gone_ = false;
  ++generation_;
  watch_request({});
  session_.clear();
  trigger_.clear();
  stage_ = Stage::Idle;
  portal::forget_portal_app_id(bus_);
  start();
}

void PortalAltShortcut::fail(const std::string& why) {
  stage_ = Stage::Failed;
  if (on_why_) on_why_(why);
}
