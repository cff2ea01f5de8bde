// What every xdg-desktop-portal interface of the program shares: the portal's name and object,
// the paths of its Request and Session objects, and the registration of the program's
// application id with the host registry.
//
// Every portal call that answers through a Request object has a path that the caller knows in
// advance: /org/freedesktop/portal/desktop/request/SENDER/TOKEN, SENDER the caller's unique bus
// name without its ':' and with '.' as '_', TOKEN the call's handle_token. The Response signal
// is subscribed there before the call, so that it cannot be missed.
//
// A program that is neither a Flatpak nor a Snap has no application id the portal can see; it
// registers its own (org.freedesktop.host.portal.Registry, xdg-desktop-portal 1.19.3 and later)
// before any other portal call on the connection, so that what the desktop grants and
// remembers (a shortcut, the permission to take screenshots) is Velmorix's and not every
// unknown program's.
#pragma once

#include <QDBusConnection>
#include <QString>

namespace portal {

inline constexpr char kService[] = "org.freedesktop.portal.Desktop";
inline constexpr char kPath[] = "/org/freedesktop/portal/desktop";
inline constexpr char kRequest[] = "org.freedesktop.portal.Request";
inline constexpr char kSession[] = "org.freedesktop.portal.Session";
inline constexpr char kRegistry[] = "org.freedesktop.host.portal.Registry";
inline constexpr char kAppId[] = "io.github.velmorix.Velmorix";

// The path of the Request or Session object that the portal makes for a call of `unique_name`
// with `token`.
QString request_path(const QString& unique_name, const QString& token);
QString session_path(const QString& unique_name, const QString& token);
// A new token: a valid path element, unpredictable, never the same twice.
QString new_token();

// The program's own connection to the session bus for the portals: a connection of its own, so
// that the application id is registered on it before any portal call, whatever Qt itself asks
// the portal on the shared session connection (its platform theme reads the portal's settings).
QDBusConnection session_connection();

// Registers the program's application id with the host registry, once per connection, before
// any other portal call. False when the portal has no registry (older portals) or refused.
bool register_portal_app_id(QDBusConnection bus);
// A restarted portal knows nothing of us: the next register_portal_app_id registers anew.
void forget_portal_app_id(QDBusConnection bus);

}  // namespace portal
