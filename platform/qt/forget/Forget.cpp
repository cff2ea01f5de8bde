#include "platform/qt/forget/Forget.h"

#include <QDBusConnectionInterface>

#include <cstdio>
#include <optional>

#include "platform/qt/forget/PlasmaShortcutBinding.h"
#include "platform/qt/portal/ScreenCastPortal.h"
#include "platform/qt/portal/UserConfigFile.h"
#include "platform/qt/trigger/CaptureService.h"
#include "platform/qt/trigger/GnomeCaptureShortcut.h"
#include "platform/qt/trigger/GnomeShortcutSettings.h"
#include "platform/qt/trigger/KwinrcAltEntry.h"
#include "platform/qt/trigger/ModifierOnlyAltShortcut.h"

namespace forget {
namespace {

std::string text_of(const QString& text) { return text.toStdString(); }

// Whether a program owns `name` on the bus (asking starts nothing).
bool owned_on_bus(const QDBusConnection& bus, const char* name) {
  return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(QLatin1String(name)).value();
}

void fail(Report& report, std::string problem) {
  report.problems.push_back(std::move(problem));
  report.failed = true;
}

// GNOME: the custom shortcut the start-up offer added.
void forget_gnome_shortcut(const Places& places, Report& report) {
  namespace gs = gnome_shortcut;
  const gs::Settings settings = gs::read_settings(places.gsettings);
  if (!settings.available) return;  // no GNOME settings here: nothing was added to them
  std::vector<gs::CustomShortcut> ours;
  for (const gs::CustomShortcut& shortcut : settings.custom)
    if (gs::added_by_velmorix(shortcut, places.program_path)) ours.push_back(shortcut);
  if (ours.empty()) return;
  // dconf reads its file itself but writes through its service on the session bus.
  if (!places.gsettings && !places.bus.isConnected()) {
    for (const gs::CustomShortcut& shortcut : ours)
      fail(report, filled(kForgetGnomeNoBusMessage, {{"name", shortcut.name}}));
    return;
  }
  const gs::Removal removal = gs::remove_added_shortcuts(places.program_path, places.gsettings);
  if (!removal.written) {
    for (const gs::CustomShortcut& shortcut : ours)
      fail(report, filled(kForgetGnomeFailedMessage, {{"name", shortcut.name}}));
    return;
  }
  for (const gs::CustomShortcut& shortcut : removal.removed)
    report.removed.push_back(filled(kForgetGnomeRemovedMessage, {{"name", shortcut.name},
                                                                 {"binding", shortcut.binding},
                                                                 {"command", shortcut.command}}));
}

// KDE Plasma 6: the capture shortcut the GlobalShortcuts portal bound in kglobalaccel.
void forget_plasma_shortcut(const Places& places, Report& report) {
  if (owned_on_bus(places.bus, plasma_shortcut::kService)) {
    const plasma_shortcut::Removal removal = plasma_shortcut::remove_our_components(places.bus);
    for (const QString& component : removal.removed)
      report.removed.push_back(filled(kForgetPlasmaRemovedMessage, {{"component", text_of(component)}}));
    for (const QString& component : removal.left)
      fail(report, filled(kForgetPlasmaFailedMessage, {{"component", text_of(component)}}));
    if (!removal.error.isEmpty() && removal.left.isEmpty()) fail(report, kForgetPlasmaNoAnswerMessage);
    return;
  }
  // Without kglobalaccel its file tells whether a binding of ours waits there for the next
  // Plasma session.
  std::string text;
  bool exists = false;
  QString error;
  if (!kwinrc::read_text(places.kglobalshortcutsrc, text, exists, error) || !exists) return;
  if (!plasma_shortcut::our_groups(QString::fromStdString(text)).isEmpty())
    fail(report, filled(kForgetPlasmaNotRunningMessage, {{"file", text_of(places.kglobalshortcutsrc)}}));
}

// KDE Plasma 5.27: our [Alt] entry in kwinrc, left by a run that ended without taking it away.
void forget_kwinrc_entry(const Places& places, Report& report) {
  std::string text;
  bool exists = false;
  QString error;
  if (!kwinrc::read_text(places.kwinrc, text, exists, error)) {
    fail(report, filled(kForgetKwinrcFailedMessage, {{"file", text_of(places.kwinrc)}}));
    return;
  }
  if (!exists || kwinrc::without_our_alt_entry(text, true) == text) return;
  // The group goes too when our entry was all it held: a run that ended normally leaves no group
  // it made.
  const bool written = kwinrc::rewrite(
      places.kwinrc,
      [](const std::string& current, bool) -> std::optional<std::string> {
        return kwinrc::without_our_alt_entry(current, true);
      },
      false, error);
  if (!written) {
    fail(report, filled(kForgetKwinrcFailedMessage, {{"file", text_of(places.kwinrc)}}));
    return;
  }
  report.removed.push_back(filled(kForgetKwinrcRemovedMessage, {{"file", text_of(places.kwinrc)}}));
  // A running KWin reads the file again; one that does not run reads it at its start.
  if (owned_on_bus(places.bus, "org.kde.KWin")) kwinrc::reconfigure_kwin(places.bus, error);
}

// The screen-cast grant that the desktop's portal keeps for our restore token. Where it cannot be
// reached the token still goes with the settings folder, and nobody can use the grant without it.
void forget_restore_grant(const Places& places, Report& report) {
  const std::optional<std::string> token = read_user_config_file(ScreenCastPortal::kRestoreTokenFile, 256);
  if (token && revoke_restore_grant(places.bus, *token) == RestoreGrant::Revoked)
    report.removed.push_back(kForgetRestoreGrantRemovedMessage);
}

// The program's own folder, $XDG_CONFIG_HOME/velmorix, and all it holds.
void forget_config_folder(const Places&, Report& report) {
  const std::string folder = user_config_folder();
  const UserConfigFolderRemoval removal = remove_user_config_folder();
  if (!removal.existed) return;
  if (!removal.left.empty()) {
    fail(report, filled(kForgetFolderFailedMessage, {{"path", removal.left}}));
    return;
  }
  if (!removal.link_target.empty()) {
    report.removed.push_back(
        filled(kForgetFolderLinkRemovedMessage, {{"folder", folder}, {"target", removal.link_target}}));
    return;
  }
  std::string contents;
  int others = 0;
  for (const std::string& name : removal.names) {
    const char* known = name == ScreenCastPortal::kRestoreTokenFile ? kForgetRestoreTokenContent
                        : name == gnome_shortcut::kDeclinedFile     ? kForgetDeclinedContent
                                                                    : nullptr;
    if (!known) {
      ++others;
      continue;
    }
    contents += (contents.empty() ? "" : "、") + std::string(known);
  }
  if (others > 0)
    contents += (contents.empty() ? "" : "、") + filled(kForgetOtherContent, {{"count", std::to_string(others)}});
  if (contents.empty()) contents = kForgetEmptyContent;
  report.removed.push_back(filled(kForgetFolderRemovedMessage, {{"folder", folder}, {"contents", contents}}));
}

// In the order their lines are printed: the desktop's shortcuts, then the grant (its token is
// read from the settings folder), then the settings folder.
constexpr Item kItems[] = {forget_gnome_shortcut, forget_plasma_shortcut, forget_kwinrc_entry, forget_restore_grant,
                           forget_config_folder};

}  // namespace

std::string filled(std::string text, std::initializer_list<std::pair<const char*, std::string>> values) {
  for (const auto& [name, value] : values) {
    const std::string field = "{" + std::string(name) + "}";
    for (std::size_t at = text.find(field); at != std::string::npos; at = text.find(field, at + value.size()))
      text.replace(at, field.size(), value);
  }
  return text;
}

Places user_places(const std::string& program_path) {
  return {QDBusConnection::sessionBus(), program_path, ModifierOnlyAltShortcut::user_kwinrc(),
          plasma_shortcut::user_kglobalshortcutsrc(), nullptr};
}

std::span<const Item> items() { return kItems; }

Report forget_everything(const Places& places) {
  Report report;
  if (owned_on_bus(places.bus, kVelmorixBusName)) {
    fail(report, kForgetRunningMessage);
    return report;
  }
  if (!places.bus.isConnected()) report.problems.push_back(kForgetNoBusMessage);
  for (const Item forget_item : items()) forget_item(places, report);
  if (report.removed.empty() && !report.failed) report.removed.push_back(kForgetNothingMessage);
  return report;
}

int print(const Report& report) {
  for (const std::string& line : report.removed) std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  for (const std::string& problem : report.problems) std::fprintf(stderr, "velmorix: %s\n", problem.c_str());
  return report.failed ? 1 : 0;
}

}  // namespace forget
