// PlasmaShortcutBinding: the capture shortcut that the GlobalShortcuts portal of KDE Plasma bound
// for Velmorix, found and taken away again (velmorix --forget).
//
// xdg-desktop-portal-kde keeps a binding as a component of kglobalaccel (the desktop's global
// shortcut service, inside KWin on Plasma 6), named by the application id the portal knows:
// io.github.velmorix.Velmorix; a portal that knew no id names it after the session instead
// ("token_…", a new one at each start). kglobalaccel writes its components to the user's
// kglobalshortcutsrc, one group each.
//
// A component goes the way the system settings' shortcuts page takes an application away:
// org.kde.KGlobalAccel getComponent, then the component's cleanUp, which drops every shortcut
// that no running program holds and the component with its last one (KGlobalAccel::cleanComponent
// in KDE's library). A shortcut that a running Velmorix holds stays; the caller says so.
#pragma once

#include <QDBusConnection>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace plasma_shortcut {

inline constexpr char kService[] = "org.kde.kglobalaccel";
inline constexpr char kPath[] = "/kglobalaccel";
inline constexpr char kInterface[] = "org.kde.KGlobalAccel";
inline constexpr char kComponentInterface[] = "org.kde.kglobalaccel.Component";
inline constexpr char kNoSuchComponent[] = "org.kde.kglobalaccel.NoSuchComponent";

// One shortcut of a component: its unique name and the name the settings show.
using Action = std::pair<QString, QString>;

// Whether the component `component` with these shortcuts is the portal's binding for
// Velmorix: named by our application id, or named after a session and holding our capture
// shortcut and nothing else.
bool is_ours(const QString& component, const std::vector<Action>& actions);

// The groups of a kglobalshortcutsrc text that hold a binding of ours, by the same rule.
QStringList our_groups(const QString& text);

// The user's kglobalshortcutsrc: $XDG_CONFIG_HOME/kglobalshortcutsrc, by default
// ~/.config/kglobalshortcutsrc.
QString user_kglobalshortcutsrc();

struct Removal {
  QStringList removed;  // components that are gone now, sorted
  QStringList left;     // components of ours still there (a running program holds them), sorted
  QString error;        // kglobalaccel did not answer as it should; empty otherwise
};
// Takes away every component of ours through kglobalaccel.
Removal remove_our_components(QDBusConnection bus);

}  // namespace plasma_shortcut
