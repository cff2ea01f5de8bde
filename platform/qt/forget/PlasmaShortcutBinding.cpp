#include "platform/qt/forget/PlasmaShortcutBinding.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDir>
#include <QList>

#include <atomic>
#include <optional>

#include "platform/qt/portal/PortalCommon.h"
#include "platform/qt/trigger/PortalAltShortcut.h"

namespace plasma_shortcut {
namespace {

constexpr char kSessionComponentPrefix[] = "token_";

void register_types() {
  static std::atomic<bool> done = false;
  if (done.exchange(true)) return;
  qDBusRegisterMetaType<QList<QStringList>>();
}

// Calls kglobalaccel (or one of its components); nothing is started for the call.
QDBusMessage call(QDBusConnection& bus, const QString& path, const char* interface, const char* method,
                  const QVariantList& arguments = {}) {
  QDBusMessage message = QDBusMessage::createMethodCall(QLatin1String(kService), path, QLatin1String(interface),
                                                        QLatin1String(method));
  message.setArguments(arguments);
  message.setAutoStartService(false);
  return bus.call(message, QDBus::Block, 5000);
}

std::optional<QList<QStringList>> string_lists(const QDBusMessage& reply) {
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) return std::nullopt;
  const QVariant value = reply.arguments().first();
  if (!value.canConvert<QDBusArgument>()) return std::nullopt;
  const QDBusArgument argument = value.value<QDBusArgument>();
  if (argument.currentSignature() != QLatin1String("aas")) return std::nullopt;
  return qdbus_cast<QList<QStringList>>(argument);
}

QString error_of(const QDBusMessage& reply) {
  return reply.type() == QDBusMessage::ErrorMessage ? reply.errorName() + QStringLiteral(": ") + reply.errorMessage()
                                                    : QStringLiteral("an answer of an unexpected shape");
}

// The component's object, or none with `missing` when kglobalaccel has no such component.
std::optional<QString> component_path(QDBusConnection& bus, const QString& component, bool& missing, QString& error) {
  const QDBusMessage reply = call(bus, QLatin1String(kPath), kInterface, "getComponent", {component});
  missing = reply.type() == QDBusMessage::ErrorMessage && reply.errorName() == QLatin1String(kNoSuchComponent);
  if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1 &&
      reply.arguments().first().canConvert<QDBusObjectPath>())
    return reply.arguments().first().value<QDBusObjectPath>().path();
  if (!missing) error = error_of(reply);
  return std::nullopt;
}

}  // namespace

bool is_ours(const QString& component, const std::vector<Action>& actions) {
  if (component == QLatin1String(portal::kAppId)) return true;
  if (!component.startsWith(QLatin1String(kSessionComponentPrefix)) || actions.empty()) return false;
  for (const Action& action : actions)
    if (action.first != QLatin1String(portal::kShortcutId) ||
        action.second != QString::fromUtf8(portal::kShortcutDescription))
      return false;
  return true;
}

QStringList our_groups(const QString& text) {
  // KConfig's text: "[group]" lines, then "key=value"; a shortcut's value is "keys,default keys,
  // name the settings show"; "_k_friendly_name" names the component itself.
  QStringList groups;
  QString group;
  std::vector<Action> actions;
  const auto close_group = [&] {
    if (!group.isEmpty() && is_ours(group, actions)) groups << group;
    actions.clear();
  };
  for (const QString& raw : text.split(QLatin1Char('\n'))) {
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    if (line.startsWith(QLatin1Char('['))) {
      close_group();
      group = line.endsWith(QLatin1Char(']')) ? line.mid(1, line.size() - 2) : QString();
      continue;
    }
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0) continue;
    const QString key = line.left(equals).trimmed();
    if (key == QLatin1String("_k_friendly_name")) continue;
    const QString value = line.mid(equals + 1);
    actions.emplace_back(key, value.mid(value.lastIndexOf(QLatin1Char(',')) + 1).trimmed());
  }
  close_group();
  return groups;
}

QString user_kglobalshortcutsrc() {
  QString folder = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) folder = QDir::homePath() + QStringLiteral("/.config");
  return folder + QStringLiteral("/kglobalshortcutsrc");
}

Removal remove_our_components(QDBusConnection bus) {
  register_types();
  Removal removal;
  const QDBusMessage all = call(bus, QLatin1String(kPath), kInterface, "allMainComponents");
  const std::optional<QList<QStringList>> components = string_lists(all);
  if (!components) {
    removal.error = error_of(all);
    return removal;
  }
  for (const QStringList& names : *components) {
    if (names.isEmpty()) continue;
    const QString& component = names.first();
    std::vector<Action> actions;
    if (component != QLatin1String(portal::kAppId)) {
      if (!component.startsWith(QLatin1String(kSessionComponentPrefix))) continue;
      // An action id: component, action, component's name, action's name.
      const QDBusMessage listed =
          call(bus, QLatin1String(kPath), kInterface, "allActionsForComponent", {QStringList{component, {}, {}, {}}});
      const std::optional<QList<QStringList>> ids = string_lists(listed);
      if (!ids) continue;  // gone meanwhile, or not ours to judge
      for (const QStringList& id : *ids)
        if (id.size() == 4) actions.emplace_back(id[1], id[3]);
    }
    if (!is_ours(component, actions)) continue;
    bool missing = false;
    QString error;
    const std::optional<QString> path = component_path(bus, component, missing, error);
    if (!path) {
      if (!missing) removal.left << component;
      if (!error.isEmpty() && removal.error.isEmpty()) removal.error = error;
      continue;
    }
    const QDBusMessage cleaned = call(bus, *path, kComponentInterface, "cleanUp");
    if (cleaned.type() != QDBusMessage::ReplyMessage) {
      removal.left << component;
      if (removal.error.isEmpty()) removal.error = error_of(cleaned);
      continue;
    }
    // Gone when kglobalaccel no longer knows it: every shortcut of it was dropped.
    component_path(bus, component, missing, error);
    (missing ? removal.removed : removal.left) << component;
  }
  // In the same order whatever order kglobalaccel keeps them in.
  removal.removed.sort();
  removal.left.sort();
  return removal;
}

}  // namespace plasma_shortcut
