#include "platform/qt/trigger/AltTrigger.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QRegularExpression>

#include <utility>

#include "platform/qt/trigger/ModifierOnlyAltShortcut.h"
#include "platform/qt/trigger/PortalAltShortcut.h"

namespace {

constexpr char kInstead[] =
    "システム設定のショートカットの設定で、コマンド「velmorix --capture」を好きなキーに割り当てて撮影することが"
    "できます。";

class KwinrcTrigger : public AltTrigger {
 public:
  KwinrcTrigger(QDBusConnection bus, std::function<void(const std::string&)> on_why)
      : shortcut_(std::move(bus), ModifierOnlyAltShortcut::user_kwinrc(), ModifierOnlyAltShortcut::system_kwinrcs()),
        on_why_(std::move(on_why)) {}
  void start() override {
    if (!shortcut_.install() && on_why_) on_why_(shortcut_.why());
  }
  std::string status() const override {
    return shortcut_.installed() ? "kwinrc entry installed" : "kwinrc entry not installed";
  }

 private:
  ModifierOnlyAltShortcut shortcut_;
  std::function<void(const std::string&)> on_why_;
};

class PortalTrigger : public AltTrigger {
 public:
  PortalTrigger(QDBusConnection bus, std::function<void()> on_capture, std::function<void(const std::string&)> on_why)
      : shortcut_(std::move(bus), std::move(on_capture), std::move(on_why)) {}
  void start() override { shortcut_.start(); }
  std::string status() const override {
    switch (shortcut_.stage()) {
      case PortalAltShortcut::Stage::Idle:
        return "portal: not started";
      case PortalAltShortcut::Stage::CreatingSession:
        return "portal: creating the session";
      case PortalAltShortcut::Stage::Listing:
        return "portal: listing the shortcuts bound before";
      case PortalAltShortcut::Stage::Binding:
        return "portal: binding";
      case PortalAltShortcut::Stage::Bound:
        return "portal: bound to " + (shortcut_.trigger().isEmpty() ? std::string("no key") : shortcut_.trigger().toStdString());
      case PortalAltShortcut::Stage::Failed:
        break;
    }
    return "portal: failed";
  }

 private:
  PortalAltShortcut shortcut_;
};

}  // namespace

AltTriggerChoice choose_alt_trigger(const AltTriggerFacts& facts) {
  if (facts.forced) {
    if (*facts.forced == AltTriggerKind::None)
      return {AltTriggerKind::None, std::string("[Alt] だけで撮影する設定は、環境変数 VELMORIX_ALT_TRIGGER=none で"
                                                "止められています。") + kInstead};
    return {*facts.forced, {}};
  }
  if (!facts.kwin_running)
    return {AltTriggerKind::None,
            std::string("このデスクトップ（KWin 以外）では、[Alt] だけを押して離したことを Velmorix に知らせる仕組みが"
                        "ありません。") + kInstead};
  const int version = facts.kwin_major_version != 0 ? facts.kwin_major_version : facts.kde_session_version;
  if (version >= 6) {
    if (facts.global_shortcuts_portal) return {AltTriggerKind::GlobalShortcutsPortal, {}};
    return {AltTriggerKind::None,
            std::string("KDE Plasma 6 でデスクトップのショートカットの仕組み（xdg-desktop-portal と "
                        "xdg-desktop-portal-kde の GlobalShortcuts）が見つからないため、[Alt] だけで撮影する設定が"
                        "できません。") + kInstead};
  }
  // KWin 5, or a KWin whose version nobody tells: its kwinrc entry, which a KWin that does not
  // read it simply ignores.
  return {AltTriggerKind::ModifierOnlyShortcuts, {}};
}

int kwin_major_version_from_support_information(const QString& text) {
  static const QRegularExpression version(QStringLiteral("KWin version:\\s*(\\d+)"));
  const QRegularExpressionMatch match = version.match(text);
  return match.hasMatch() ? match.captured(1).toInt() : 0;
}

std::optional<AltTriggerKind> alt_trigger_kind_from_name(const QString& name) {
  if (name == QLatin1String("portal")) return AltTriggerKind::GlobalShortcutsPortal;
  if (name == QLatin1String("kwinrc")) return AltTriggerKind::ModifierOnlyShortcuts;
  if (name == QLatin1String("none")) return AltTriggerKind::None;
  return std::nullopt;
}

const char* alt_trigger_name(AltTriggerKind kind) {
  switch (kind) {
    case AltTriggerKind::GlobalShortcutsPortal:
      return "portal";
    case AltTriggerKind::ModifierOnlyShortcuts:
      return "kwinrc";
    case AltTriggerKind::None:
      break;
  }
  return "none";
}

AltTriggerFacts probe_alt_trigger_facts(QDBusConnection bus) {
  AltTriggerFacts facts;
  facts.kde_session_version = qEnvironmentVariableIntValue("KDE_SESSION_VERSION");
  facts.forced = alt_trigger_kind_from_name(qEnvironmentVariable("VELMORIX_ALT_TRIGGER"));
  if (!bus.isConnected()) return facts;
  facts.kwin_running = bus.interface() && bus.interface()->isServiceRegistered(QStringLiteral("org.kde.KWin")).value();
  if (facts.kwin_running) {
    const QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"), QStringLiteral("/KWin"),
                                                             QStringLiteral("org.kde.KWin"),
                                                             QStringLiteral("supportInformation"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
      facts.kwin_major_version = kwin_major_version_from_support_information(reply.arguments().first().toString());
  }
  const int version = facts.kwin_major_version != 0 ? facts.kwin_major_version : facts.kde_session_version;
  const bool portal_matters = facts.forced ? *facts.forced == AltTriggerKind::GlobalShortcutsPortal
                                           : facts.kwin_running && version >= 6;
  if (portal_matters) {
    // The application id goes first: the portal ties every later call to it.
    portal::register_portal_app_id(bus);
    QDBusMessage get = QDBusMessage::createMethodCall(QLatin1String(portal::kService), QLatin1String(portal::kPath),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get.setArguments({QLatin1String(portal::kGlobalShortcuts), QStringLiteral("version")});
    const QDBusMessage reply = bus.call(get, QDBus::Block, 5000);
    facts.global_shortcuts_portal = reply.type() == QDBusMessage::ReplyMessage;
  }
  return facts;
}

std::unique_ptr<AltTrigger> make_alt_trigger(AltTriggerKind kind, QDBusConnection bus, std::function<void()> on_capture,
                                             std::function<void(const std::string&)> on_why) {
  switch (kind) {
    case AltTriggerKind::ModifierOnlyShortcuts:
      return std::make_unique<KwinrcTrigger>(std::move(bus), std::move(on_why));
    case AltTriggerKind::GlobalShortcutsPortal:
      return std::make_unique<PortalTrigger>(std::move(bus), std::move(on_capture), std::move(on_why));
    case AltTriggerKind::None:
      break;
  }
  return nullptr;
}
