// PortalAltShortcut: the lone [Alt] on Plasma 6, through the GlobalShortcuts portal.
//
// KWin 6 has no modifier-only shortcuts in kwinrc any more; the portal binds a shortcut of the
// program's own instead. The program asks for one shortcut, "capture", with the preferred trigger
// Alt_L; Plasma 6 binds it without asking and reports a lone [Alt] at its release (Activated and
// Deactivated together). Each Activated of our session and shortcut is one capture. Bindings
// stay per application id in the user's kglobalshortcutsrc, so the program first registers its
// stable id io.github.velmorix.Velmorix with the host registry (register_portal_app_id), where
// the portal has one, before any other portal call.
//
// Every portal call answers through a Request object (platform/qt/portal/PortalCommon.h).
//
// Everything is asynchronous: start() returns at once, and what went wrong reaches `on_why` (in
// Japanese, for a message box) whenever it is known. When the portal restarts (its bus name
// goes and comes back), the session went with it: the id is registered again and a new session
// bound.
#pragma once

#include "platform/qt/portal/PortalCommon.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <string>

class QDBusPendingCallWatcher;
class QDBusServiceWatcher;

namespace portal {

inline constexpr char kGlobalShortcuts[] = "org.freedesktop.portal.GlobalShortcuts";
inline constexpr char kShortcutId[] = "capture";
inline constexpr char kPreferredTrigger[] = "Alt_L";
// The shortcut's description, as the system settings list it (and how a binding of ours is
// known where the desktop keeps it under a name of the session's instead of our application id).
inline constexpr char kShortcutDescription[] = "スクリーンショットを撮る（Velmorix）";

// One element of a(sa{sv}): a shortcut's id and its properties.
struct Shortcut {
  QString id;
  QVariantMap properties;
};
using Shortcuts = QList<Shortcut>;
// Makes Shortcut and Shortcuts known to Qt D-Bus (once).
void register_types();

// The trigger_description of the shortcut `id` in a "shortcuts" result; none when it is not
// there or the result is not a(sa{sv}).
std::optional<QString> trigger_description(const QVariant& shortcuts, const QString& id);
// Whether a trigger_description names the [Alt] key alone (among the triggers it lists).
bool trigger_is_alt(const QString& description);

}  // namespace portal

Q_DECLARE_METATYPE(portal::Shortcut)
Q_DECLARE_METATYPE(portal::Shortcuts)

QDBusArgument& operator<<(QDBusArgument& argument, const portal::Shortcut& shortcut);
const QDBusArgument& operator>>(const QDBusArgument& argument, portal::Shortcut& shortcut);

class PortalAltShortcut : public QObject {
  Q_OBJECT

 public:
  enum class Stage { Idle, CreatingSession, Listing, Binding, Bound, Failed };

  PortalAltShortcut(QDBusConnection bus, std::function<void()> on_capture,
                    std::function<void(const std::string&)> on_why);
  // Closes the portal session: the binding stays in the user's settings, the signals stop.
  ~PortalAltShortcut() override;

  // Creates the session and binds the shortcut; answers come later.
  void start();
  Stage stage() const { return stage_; }
  // The trigger the portal reports for our shortcut, once bound.
  const QString& trigger() const { return trigger_; }
  // Portal calls whose reply has not come yet. The Response of a request comes before or after
  // the call's reply; once no reply is awaited and the stage is still CreatingSession or
  // Binding, a Response was lost.
  int calls_waiting() const { return calls_waiting_; }

 private Q_SLOTS:
  void on_response(uint response, const QVariantMap& results);
  void on_portal_owner_changed(const QString& name, const QString& old_owner, const QString& new_owner);
  void on_activated(const QDBusObjectPath& session, const QString& shortcut_id, qulonglong timestamp,
                    const QVariantMap& options);

 private:
  // Calls a portal method whose last argument is its options, with a new handle_token in them,
  // after subscribing to the Response of the request it will make.
  void call_with_request(const QString& method, QVariantList arguments, QVariantMap options);
  void watch_request(const QString& path);
  void fail(const std::string& why);
  // Asks the portal to bind our shortcut with its preferred trigger.
  void bind();
  // The shortcut is bound: its trigger, and a word to the user when it is not [Alt].
  void take_bound_trigger(const QVariantMap& results);

  QDBusConnection bus_;
  std::function<void()> on_capture_;
  std::function<void(const std::string&)> on_why_;
  Stage stage_ = Stage::Idle;
  QString request_;  // the request whose Response is awaited
  QString session_;
  QString trigger_;
  int calls_waiting_ = 0;
  QDBusServiceWatcher* portal_watch_ = nullptr;
  bool portal_gone_ = false;  // the portal we started with left the bus
  int generation_ = 0;        // one more for each new start after the portal came back
};
